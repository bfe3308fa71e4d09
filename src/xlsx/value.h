#pragma once

#include "base/moment.h"

#include <QString>

#include <bit>
#include <cstdint>
#include <optional>

namespace tabu::xlsx {

// What a cell holds.
//  - Text: UTF-8 on the way in from literals; the file keeps at most 32767 characters.
//  - Number: a finite double (NaN and infinities become the error value #NUM!).
//  - DateTime: a tabu::Moment; in the file a serial day number (days since 1899-12-30, the
//    same count as Moment) shown through a date number format. The count is straight, so
//    dates before 1 March 1900 show one day later in Excel, which counts a 29 February 1900;
//    they come back unchanged through the reader.
//  - Formula: the formula text without the leading "=", with an optional cached result
//    (a number, text, boolean or error) that programs show before they recalculate.
//  - Error: an error value such as "#N/A" (read from files; written as a formula).
class Value {
public:
    enum class Type : uint8_t { Empty, Text, Number, Bool, DateTime, Formula, Error };

    Value() = default;
    Value(const QString &text) : type_(text.isEmpty() ? Type::Empty : Type::Text), text_(text) {}
    Value(const char *utf8) : Value(QString::fromUtf8(utf8)) {}
    Value(double v);
    Value(int v) : type_(Type::Number), raw_(std::bit_cast<int64_t>(double(v))) {}
    Value(long v) : type_(Type::Number), raw_(std::bit_cast<int64_t>(double(v))) {}
    Value(long long v) : type_(Type::Number), raw_(std::bit_cast<int64_t>(double(v))) {}
    Value(unsigned v) : Value(double(v)) {}
    Value(unsigned long v) : Value(double(v)) {}
    Value(unsigned long long v) : Value(double(v)) {}
    Value(bool v) : type_(Type::Bool), raw_(v ? 1 : 0) {}
    Value(Moment m) : type_(Type::DateTime), raw_(m.msecs()) {}

    // "=SUM(A1:A3)" or "SUM(A1:A3)"; the cached result must not itself be a formula.
    static Value formula(const QString &text);
    static Value formula(const QString &text, const Value &cached);
    static Value error(const QString &code);

    Type type() const { return type_; }
    bool isEmpty() const { return type_ == Type::Empty; }
    bool isFormula() const { return type_ == Type::Formula; }

    // Text and Error: the text; Formula: the formula without "="; otherwise empty.
    const QString &text() const { return text_; }
    // Number: the number; Bool: 1 or 0; otherwise 0.
    double number() const;
    bool boolean() const { return type_ == Type::Bool && raw_ != 0; }
    Moment moment() const { return type_ == Type::DateTime ? Moment::fromMsecs(raw_) : Moment(); }

    // A formula's cached result (Empty when none); any other value is its own result.
    Value result() const;
    // The value as a number: Number, Bool, DateTime (in days) or a formula's number.
    std::optional<double> toNumber() const;
    // A readable form: text as it stands, numbers up to 15 digits, "TRUE"/"FALSE",
    // dates as "YYYY-MM-DD HH:MM:SS.zzz", formulas with their "=".
    QString toString() const;

    bool operator==(const Value &o) const;

private:
    Type type_ = Type::Empty;
    Type cachedType_ = Type::Empty;   // for a formula
    // Number: the bits of the double; Bool: 0 or 1; DateTime: milliseconds. For a formula,
    // the same for its cached result.
    int64_t raw_ = 0;
    QString text_;                    // Text, Error, Formula
    QString cachedText_;              // a formula's cached text or error
};

} // namespace tabu::xlsx
