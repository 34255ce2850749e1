#pragma once
// An answer or the failure `E` a call ended with. Never throws; check ok() before value().

#include <optional>
#include <utility>

namespace zendrel {

template <class T, class E>
class Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    static Result failure(E error)
    {
        Result result;
        result.m_error = std::move(error);
        return result;
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    T& value() { return *m_value; }
    const T& value() const { return *m_value; }
    // The failure; default-constructed when ok().
    const E& error() const { return m_error; }

private:
    Result() = default;
    std::optional<T> m_value;
    E m_error{};
};

} // namespace zendrel
