#pragma once
#include <string>

// The name a class gives itself where the kit prints objects (describe(view), gesture
// recognisers): spelled once, as the class's own identifier, inside the class.
//
//     class Label : public View {
//     public:
//         KIT_TYPE_NAME(Label)
//     };
#define KIT_TYPE_NAME(Class)                \
    std::string typeName() const override { \
        return #Class;                      \
    }
