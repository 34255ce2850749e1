#include "ai/field_paths.h"

namespace zendrel::ai {

namespace {

// Element steps share one pseudo key: no interned key has this id.
constexpr KeyId kElementStep = kNoKey;

} // namespace

FieldPathTable::FieldPathTable(std::size_t maxPaths, std::size_t maxTextBytes)
    : m_maxPaths(maxPaths), m_maxTextBytes(maxTextBytes)
{
    m_texts.emplace_back();
    m_byText.emplace(std::string_view(m_texts.front()), kRoot);
}

FieldPathId FieldPathTable::memberPath(FieldPathId parent, const DocumentStore& store, NodeId member)
{
    return step(parent, store.keyId(member), store.key(member));
}

FieldPathId FieldPathTable::elementPath(FieldPathId parent)
{
    return step(parent, kElementStep, std::string_view());
}

FieldPathId FieldPathTable::step(FieldPathId parent, KeyId key, std::string_view keyText)
{
    m_lastCreated = false;
    std::uint64_t stepKey = (std::uint64_t(parent) << 32) | key;
    auto known = m_steps.find(stepKey);
    if (known != m_steps.end())
        return known->second;

    const std::string& base = m_texts[parent];
    std::string text;
    if (key == kElementStep) {
        text.reserve(base.size() + 2);
        text.append(base).append("[]");
    } else if (base.empty()) {
        text.assign(keyText);
    } else {
        text.reserve(base.size() + 1 + keyText.size());
        text.append(base).push_back('.');
        text.append(keyText);
    }
    // Different chains of keys may spell the same text ("a.b" and a -> b); they are one path.
    FieldPathId id = kRefused;
    if (auto same = m_byText.find(text); same != m_byText.end()) {
        id = same->second;
    } else if (m_texts.size() < m_maxPaths && m_textBytes + text.size() <= m_maxTextBytes) {
        id = static_cast<FieldPathId>(m_texts.size());
        m_textBytes += text.size();
        m_texts.push_back(std::move(text));
        m_byText.emplace(std::string_view(m_texts.back()), id);
        m_lastCreated = true;
    } else {
        return kRefused; // not remembered: a map of a million ids would fill the step table
    }
    m_steps.emplace(stepKey, id);
    return id;
}

} // namespace zendrel::ai
