#pragma once

class IWVideoEditScrollView;
class IWVideoEditItemView;

// What the clip strip tells its screen. Every call names the strip first.
class IWVideoEditScrollViewDelegate {
public:
    virtual ~IWVideoEditScrollViewDelegate() = default;
    // A long press on a tile began (edit mode is on by then).
    virtual void videoEditScrollViewLongPressItem(IWVideoEditScrollView&, IWVideoEditItemView&) {}
    virtual void videoEditScrollViewStartEdit(IWVideoEditScrollView&) {}
    virtual void videoEditScrollViewEndEdit(IWVideoEditScrollView&) {}
    // A tile was tapped, after every tile's selected and play flags were updated.
    virtual void videoEditScrollViewClickItem(IWVideoEditScrollView&, IWVideoEditItemView&) {}
    // A tile was removed from the strip (its clip's file and row stay).
    virtual void videoEditScrollViewDelItem(IWVideoEditScrollView&, IWVideoEditItemView&) {}
};
