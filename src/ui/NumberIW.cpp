/*
 * Arithmetic on boxed numbers: each operand is widened to double through doubleValue, the
 * operation runs in double and the result is boxed back as the double alternative, so an integer
 * receiver comes back as a double. The Num forms first turn an absent argument into 0 through
 * valueOrZero and then hand off to the plain forms.
 */
#include "ui/NumberIW.h"

namespace IW {
namespace {

double valueOrZero(const std::optional<Number>& value) {
    return value ? doubleValue(*value) : 0.0;
}

}  // namespace

double doubleValue(const Number& number) {
    return std::visit([](auto v) { return static_cast<double>(v); }, number);
}

Number add(const Number& number, double value) {
    return doubleValue(number) + value;
}
Number substract(const Number& number, double value) {
    return doubleValue(number) - value;
}
Number multiply(const Number& number, double value) {
    return doubleValue(number) * value;
}
Number divide(const Number& number, double value) {
    return doubleValue(number) / value;
}

Number addNum(const Number& number, const std::optional<Number>& value) {
    return add(number, valueOrZero(value));
}
Number substractNum(const Number& number, const std::optional<Number>& value) {
    return substract(number, valueOrZero(value));
}
Number multiplyNum(const Number& number, const std::optional<Number>& value) {
    return multiply(number, valueOrZero(value));
}
Number divideNum(const Number& number, const std::optional<Number>& value) {
    // An absent divisor counts as 0, so divideNum(6, nullopt) gives positive infinity.
    return divide(number, valueOrZero(value));
}

std::optional<std::string> decimalText(const std::optional<int64_t>& number) {
    if (!number) return std::nullopt;
    return std::to_string(*number);
}

}  // namespace IW
