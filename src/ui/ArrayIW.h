#pragma once
#include <vector>

// Helpers on mutable lists, grouped under IW.
namespace IW {

// Appends every element of `array`, in order, to `receiver` and returns the receiver itself (not
// a copy), so calls chain on the same list. A null array appends nothing; a list appended to
// itself doubles once.
template <class T>
std::vector<T>& arrayByAddingFromArray(std::vector<T>& receiver, const std::vector<T>* array) {
    if (array == nullptr) return receiver;
    if (array == &receiver) {
        const std::vector<T> copy = receiver;
        receiver.insert(receiver.end(), copy.begin(), copy.end());
    } else {
        receiver.insert(receiver.end(), array->begin(), array->end());
    }
    return receiver;
}

template <class T>
std::vector<T>& arrayByAddingFromArray(std::vector<T>& receiver, const std::vector<T>& array) {
    return arrayByAddingFromArray(receiver, &array);
}

}  // namespace IW
