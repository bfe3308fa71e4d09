/*
 * Builds cell values, keeping numbers, booleans and date-times in one 64-bit field and text,
 * errors and formula text in strings. A formula keeps its cached result in that same raw field
 * plus a second type and string, and result() unpacks them into a plain Value that number(),
 * toNumber() and toString() then read.
 */
#include "xlsx/value.h"

#include <cmath>
#include <stdexcept>

namespace tabu::xlsx {

Value::Value(double v)
{
    // NaN and infinities never become Number; they are stored as the #NUM! error.
    if (std::isfinite(v)) {
        type_ = Type::Number;
        raw_ = std::bit_cast<int64_t>(v);
    } else {
        type_ = Type::Error;
        text_ = QStringLiteral("#NUM!");
    }
}

Value Value::formula(const QString &text)
{
    return formula(text, Value());
}

Value Value::formula(const QString &text, const Value &cached)
{
    // Only one level of caching is allowed, so result() never yields another formula.
    if (cached.type_ == Type::Formula)
        throw std::invalid_argument("a formula's cached result cannot be a formula");
    Value v;
    v.type_ = Type::Formula;
    // Only one leading "=" is stripped: "==A1" is kept as "=A1".
    v.text_ = text.startsWith(u'=') ? text.mid(1) : text;
    v.cachedType_ = cached.type_;
    // The cached value's fields are copied into the formula's own; with the default cache from
    // formula(text) the result is Empty.
    v.raw_ = cached.raw_;
    v.cachedText_ = cached.text_;
    return v;
}

Value Value::error(const QString &code)
{
    Value v;
    v.type_ = Type::Error;
    v.text_ = code;
    return v;
}

double Value::number() const
{
    switch (type_) {
    case Type::Number:
        return std::bit_cast<double>(raw_);
    case Type::Bool:
        return raw_ != 0 ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}

Value Value::result() const
{
    if (type_ != Type::Formula)
        return *this;
    Value v;
    v.type_ = cachedType_;
    v.raw_ = raw_;
    v.text_ = cachedText_;
    return v;
}

std::optional<double> Value::toNumber() const
{
    switch (type_) {
    case Type::Number:
    case Type::Bool:
        return number();
    case Type::DateTime:
        // A DateTime becomes its day count through Moment::toDays, so dates can be summed or
        // compared as numbers.
        return Moment::fromMsecs(raw_).toDays();
    case Type::Formula:
        // A formula answers through its cached result; without one that result is Empty and gives
        // nullopt.
        return result().toNumber();
    default:
        return std::nullopt;
    }
}

QString Value::toString() const
{
    switch (type_) {
    case Type::Empty:
        return {};
    case Type::Text:
    case Type::Error:
        return text_;
    case Type::Number:
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as "0.3".
        return QString::number(number(), 'g', 15);
    case Type::Bool:
        return raw_ != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Type::DateTime:
        return Moment::fromMsecs(raw_).toStorage();
    case Type::Formula:
        return u'=' + text_;
    }
    return {};
}

bool Value::operator==(const Value &o) const
{
    if (type_ != o.type_)
        return false;
    switch (type_) {
    case Type::Empty:
        return true;
    case Type::Text:
    case Type::Error:
        return text_ == o.text_;
    case Type::Number:
        // Numbers compare as doubles rather than raw bits, so 0.0 and -0.0 are equal.
        return number() == o.number();
    case Type::Bool:
    case Type::DateTime:
        return raw_ == o.raw_;
    case Type::Formula:
        // Two formulas match only when both the text and the cached results agree.
        return text_ == o.text_ && result() == o.result();
    }
    return false;
}

} // namespace tabu::xlsx
