// libFuzzer target: reading a typed cell entry. Whatever the user types is refused with its
// message or becomes a value that the editor shows again as the same text-to-value, and that a
// save writes as JSON text reading back as that very value.

#include "fuzz_values.h"

#include "core/read_document.h"
#include "core/scalar_entry.h"
#include "core/text_forms.h"
#include "core/utf8_validate.h"

using namespace zendrel;
using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const std::string typed = fuzz::drawText(data, 64);
    const ScalarEntryResult entry = parseScalarEntry(typed);
    if (!entry.ok) {
        check(entry.error == "Number out of range", "only numbers are refused");
        return 0;
    }
    const Scalar& value = entry.value;
    check(entry.type == value.kind, "the type badge is the value's kind");
    check(value.kind != ValueKind::Number || std::isfinite(value.number), "numbers are finite");

    // Enter at once on the editor's starting text keeps the value.
    const ScalarEntryResult again = parseScalarEntry(editText(value));
    check(again.ok && again.value.sameValue(value), "edit text reads back as the value");

    // The text a save writes is valid UTF-8 JSON that reads back as the value.
    const std::string written = jsonText(value);
    check(isValidUtf8(written), "JSON text is UTF-8");
    const ReadResult read = readDocument("v.json", "[" + written + "]");
    check(read.store.has_value(), "JSON text reads");
    const DocumentStore& store = *read.store;
    check(store.size(store.root()) == 1, "one value");
    check(store.scalar(store.child(store.root(), 0)).sameValue(value), "JSON text reads back as the value");
    return 0;
}
