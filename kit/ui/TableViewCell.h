#pragma once
#include <memory>
#include <string>

#include "kit/base/TypeName.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

namespace kit {

enum class TableViewCellStyle {
    defaultStyle,  // a text label
    value1,        // text on the left, detail on the right
    value2,        // detail on the left, text on the right
    subtitle       // text above the detail
};

enum class TableViewCellSelectionStyle { none, blue, gray, defaultStyle };

// One row of a table. Content goes into contentView, which fills the cell. A table hands a cell
// that scrolled away to the next row that asks for its reuse identifier, after prepareForReuse.
class TableViewCell : public View {
public:
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::defaultStyle,
                           std::string reuseIdentifier = {});
    TableViewCell(Rect frame, std::string reuseIdentifier);

    KIT_TYPE_NAME(TableViewCell)
    void describeDetails(std::vector<std::string>& out) const override;

    TableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }

    // The cell's only direct subview for content (attached on first use).
    std::shared_ptr<View> contentView();
    // Made in contentView on first use; the detail label only for styles that have one
    // (nullptr otherwise).
    std::shared_ptr<Label> textLabel();
    std::shared_ptr<Label> detailTextLabel();
    std::shared_ptr<ImageView> imageView();

    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { setSelected(selected, false); }
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }
    virtual void setHighlighted(bool highlighted, bool animated);
    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle style) { selectionStyle_ = style; }

    // Called by the table just before a reused cell is handed out again; overrides call the
    // base, which clears the highlight.
    virtual void prepareForReuse();

    void layoutSubviews() override;

private:
    TableViewCellStyle style_;
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<Label> detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::defaultStyle;
    bool selected_ = false;
    bool highlighted_ = false;
};

}  // namespace kit
