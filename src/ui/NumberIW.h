#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

// Helpers on boxed numbers, grouped under IW.
namespace IW {

// A boxed number as answers and models carry it: an integer or a double.
using Number = std::variant<int64_t, double>;

double doubleValue(const Number& number);

// The receiver's double value combined with the argument's, boxed as a double whatever the
// receiver held. Nothing is checked: division by zero gives infinity or NaN as doubles do.
Number add(const Number& number, double value);
Number substract(const Number& number, double value);
Number multiply(const Number& number, double value);
Number divide(const Number& number, double value);

// The same with a boxed argument; an absent argument counts as 0.
Number addNum(const Number& number, const std::optional<Number>& value);
Number substractNum(const Number& number, const std::optional<Number>& value);
Number multiplyNum(const Number& number, const std::optional<Number>& value);
Number divideNum(const Number& number, const std::optional<Number>& value);

// A count as the screens print it, in decimal; nothing when the answer had none.
std::optional<std::string> decimalText(const std::optional<int64_t>& number);

}  // namespace IW
