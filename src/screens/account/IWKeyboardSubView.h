#pragma once

#include <string>

#include "kit/base/TypeName.h"
#include "kit/ui/View.h"

// The outlined box around a sign-in field: the keyboard toolbar walks the fields inside views of
// this kind as one group. It has no behaviour of its own.
class IWKeyboardSubView : public kit::View {
public:
    using kit::View::View;
    KIT_TYPE_NAME(IWKeyboardSubView)
};
