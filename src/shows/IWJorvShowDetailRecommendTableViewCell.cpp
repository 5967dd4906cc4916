/*
 * Builds the two-slot row. make sizes the cell to the screen's width and gives each slot a cover,
 * a one-line label under it and a button spanning the slot, storing them in the fields behind the
 * header's getters.
 */
#include "shows/IWJorvShowDetailRecommendTableViewCell.h"

#include "kit/ui/Font.h"
#include "kit/ui/Screen.h"

IWJorvShowDetailRecommendTableViewCell::IWJorvShowDetailRecommendTableViewCell()
    : kit::TableViewCell(kit::TableViewCellStyle::defaultStyle, kIdentifier) {}

std::shared_ptr<IWJorvShowDetailRecommendTableViewCell>
IWJorvShowDetailRecommendTableViewCell::make() {
    auto cell = std::make_shared<IWJorvShowDetailRecommendTableViewCell>();
    // Taps go to the slot buttons, so the row itself never highlights.
    cell->setSelectionStyle(kit::TableViewCellSelectionStyle::none);
    const double width = kit::Screen::main().bounds().size.width;
    cell->setFrame({0, 0, width, kRowHeight});
    auto content = cell->contentView();
    // Margins are 10 at each side and 10 between the slots. On a 375-wide screen each slot is (375
    // - 30) / 2 = 172.5, and the right slot starts at 20 + 172.5 = 192.5.
    const double slot = (width - 30) / 2;
    auto makeSlot = [&](double x, std::shared_ptr<kit::ImageView>& cover,
                        std::shared_ptr<kit::Label>& intro, std::shared_ptr<kit::Button>& button) {
        cover = std::make_shared<kit::ImageView>();
        // Keeps a 290:190 shape, so a 172.5-wide slot gets a cover about 113 tall.
        cover->setFrame({x, 6, slot, slot * 190 / 290});
        cover->setContentMode(kit::ContentMode::scaleAspectFill);
        cover->setClipsToBounds(true);
        content->addSubview(cover);
        intro = std::make_shared<kit::Label>();
        intro->setFrame({x, 6 + slot * 190 / 290 + 4, slot, 18});
        intro->setFont(kit::Font::systemFont(12));
        content->addSubview(intro);
        button = std::make_shared<kit::Button>();
        // Spans from 6 below the top to 6 above the bottom, covering both the cover and the label.
        // It is added last, so it lies above them and takes the tap.
        button->setFrame({x, 6, slot, kRowHeight - 12});
        content->addSubview(button);
    };
    makeSlot(10, cell->cover0ImageView_, cell->intr0Label_, cell->recommend0Button_);
    makeSlot(20 + slot, cell->cover1ImageView_, cell->intr1Label_, cell->recommend1Button_);
    return cell;
}
