#pragma once

class IWColorProgressView;

// Told of every change of the bar's shown percentage, as a fraction (realProgress / 100).
class IWColorProgressViewDelegate {
public:
    virtual ~IWColorProgressViewDelegate() = default;
    virtual void colorProgressView(IWColorProgressView& view, double realProgress) {
        (void)view;
        (void)realProgress;
    }
};
