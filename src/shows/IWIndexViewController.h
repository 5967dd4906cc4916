#pragma once
#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/IWBaseViewController.h"
#include "app/IWEntryScenes.h"
#include "app/IWLaunchScreenView.h"
#include "kit/base/Error.h"
#include "kit/base/TypeName.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewDataSource.h"
#include "kit/ui/TableViewDelegate.h"
#include "shows/IWIndexEngine.h"

// The recommended feed, the app's first screen: recommended shows ten at a time, pulled to
// refresh and loaded on as the list scrolls, each row leading to its show and its scenic area.
// Its first answer, good or bad, also takes the launch overlay away. Failures are silent: the
// rows stay and the footer shows the end of the list. Main thread only.
class IWIndexViewController : public IWBaseViewController,
                              public kit::TableViewDataSource,
                              public kit::TableViewDelegate {
public:
    static constexpr const char* kCellIdentifier = "idIWIndexTableViewCell";
    static constexpr kit::SegueId kShowDetailSegue{
        "idIWIndexViewControllerToIWJorvShowDetailViewController"};
    static constexpr kit::SegueId kScenicShowsSegue{
        "idIWIndexViewControllerToIWScenicShowsViewController"};
    static constexpr kit::SegueId kScenicSearchSegue{
        "idIWIndexViewControllerToIWScenicSixPrismSearchViewController"};
    static constexpr const char* kUserCenterStoryboard = IWEntryScenes::kUserCenterStoryboard;
    static constexpr kit::SceneId kUserCenterScene = IWEntryScenes::kUserCenterNavigationScene;
    static constexpr const char* kRecordingStoryboard = IWEntryScenes::kRecordingStoryboard;
    static constexpr kit::SceneId kRecordingScene = IWEntryScenes::kRecordingNavigationScene;
    static constexpr const char* kAvatarPlaceholder = "cm_avatar_small";
    static constexpr const char* kRecordImage = "index_record";  // the record button's image
    static constexpr int64_t kPageSize = IWIndexEngine::kPageSize;

    KIT_TYPE_NAME(IWIndexViewController)

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The header's action: the first page again, replacing the rows.
    void refreshAction();
    // The footer's action: the next page, appended.
    void loadAction();
    void avatarBtnClick();  // the user centre, whether or not somebody is signed in
    void recordBtnClick();  // recording
    void searchBtnClick();  // the honeycomb search of scenic areas

    // The overlay the first answer takes away while it is still on the window; the start-up
    // hands it over.
    void setLaunchView(std::weak_ptr<IWLaunchScreenView> overlay) {
        launchView_ = std::move(overlay);
    }

    const IWIndexEngine::Rows& dataAry() const { return engine_->rows(); }
    int64_t page() const { return engine_->page(); }  // the next page to load
    std::shared_ptr<kit::ImageView> avatarImageView() const { return avatarImageView_; }
    std::shared_ptr<kit::TableView> tableView() const { return tableView_; }
    std::shared_ptr<kit::Button> searchButton() const { return searchButton_; }

    // Table.
    size_t numberOfRows(kit::TableView&, size_t section) override;
    std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView&, const kit::IndexPath&) override;
    void didSelectRow(kit::TableView&, const kit::IndexPath&) override;
    void didScroll(kit::ScrollView&) override;
    // An upward flick (towards later rows) hides the navigation bar; any other let-go shows it.
    void willEndDragging(kit::ScrollView&, kit::Point velocity,
                         kit::Point& targetContentOffset) override;

    // Show detail: the selected row's show. Scenic shows: the area of the row whose scenic
    // button (the sender) was tapped.
    void prepareForSegue(kit::Segue& segue, const std::any& sender) override;

private:
    void didRefresh(const kit::Result<IWIndexEngine::Page>& page);
    void didLoad(const kit::Result<IWIndexEngine::Page>& page);
    void removeLaunchOverlay();
    void presentScene(const char* storyboard, kit::SceneId scene, bool animated);
    std::shared_ptr<kit::TableViewCell> makeCell();

    std::shared_ptr<IWIndexEngine> engine_ = std::make_shared<IWIndexEngine>();
    std::shared_ptr<kit::ImageView> avatarImageView_;
    std::shared_ptr<kit::TableView> tableView_;
    std::shared_ptr<kit::Button> searchButton_;
    std::weak_ptr<IWLaunchScreenView> launchView_;
};
