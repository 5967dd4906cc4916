#pragma once
#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/IWBaseViewController.h"
#include "capture/IWJorvShowPubHandover.h"
#include "kit/base/Error.h"
#include "kit/base/TypeName.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/TextView.h"
#include "net/IWRespBkMusicList.h"
#include "publishing/IWJorvShowPubEngine.h"
#include "ui/Toast.h"

// Show publishing, the last step of the capture road: the first clip's cover, a description,
// background music from the server's list (previewed while it is chosen), and the publish
// button, which uploads every clip that has no object key yet, one after another under a
// progress display, records each key in the clip's row and registers the show with the clip
// list as JSON; then the share screen opens with the new show. The talk with the server, the
// object store and the clip table is its engine's; this screen asks it and shows the answers.
//
// Publishing is one attempt at a time: the button is disabled from the press until the request
// ends, and enabled again only when the attempt failed (after a success the road goes on to the
// share screen, and a second press would register the show twice). A show is never sent without
// its clip list, and only an answer that names the new show counts as published; nor while a
// clip's row does not hold the key of its uploaded object (kKeysNotStoredText). Upload
// completions that arrive after the screen has gone still record the object keys in the clips'
// rows. Main thread.
class IWJorvShowPubViewController : public IWBaseViewController, public IWJorvShowPubHandover {
public:
    static constexpr kit::SegueId kShareSegue{
        "idIWJorvShowPubViewControllerToIWJorvShowPubShareViewController"};
    static constexpr const char* kMusicTitleFormatPrefix = "背景音乐--";
    static constexpr const char* kUploadingText = "视频上传中";
    static constexpr const char* kUploadFailedText = "上传失败，请重试！";
    // The show could not be registered: its clip list cannot be written, or the server's answer
    // names no show.
    static constexpr const char* kPublishFailedText = "发布失败，请重试！";
    // The clips are in the store, but a row would not take its key; the next press writes it
    // again before anything is sent.
    static constexpr const char* kKeysNotStoredText = "视频信息保存失败，请重试！";
    static constexpr kit::Duration kUploadHudHideDelay = std::chrono::milliseconds(600);
    static constexpr kit::Duration kFailureHudHideDelay = std::chrono::milliseconds(1500);
    static constexpr double kShareIconSide = 200;

    explicit IWJorvShowPubViewController(
        IWJorvShowPubEngine::Target target = IWJorvShowPubEngine::Target::show);
    ~IWJorvShowPubViewController() override;
    KIT_TYPE_NAME(IWJorvShowPubViewController)

    // What the recording screen hands over. The rows are read again from the clip table, so a
    // key recorded by an earlier attempt counts even when the strip's copy does not hold it.
    void setVideos(std::vector<IWDBJvVideos> videos) override;
    void setSubtitles(Subtitles subtitles) override { engine_->setSubtitles(std::move(subtitles)); }
    const std::vector<IWDBJvVideos>& videos() const { return engine_->videos(); }
    const Subtitles& subtitles() const { return engine_->subtitles(); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void prepareForSegue(kit::Segue& segue, const std::any& sender) override;
    std::shared_ptr<IWLoadingViewDelegate> getLoadingView() override;

    // Actions.
    void backgroundMusicBtnClick();
    void backgroundMusicChoiceBtnClick();
    void pubBtnClick();

    // Own operations.
    void playBackgroundAudio();
    void pubShows();

    // State and outlets, for tests and the tour.
    const std::shared_ptr<IWJorvShowPubEngine>& engine() const { return engine_; }
    const std::optional<IWRespBkMusicList>& bkMusicList() const { return engine_->bkMusicList(); }
    const std::shared_ptr<IWAudioPlayer>& audioPlayer() const { return engine_->audioPlayer(); }
    bool isPublishing() const { return publishing_; }
    const std::shared_ptr<kit::ImageView>& coverBigImageView() const { return coverBigImageView_; }
    const std::shared_ptr<kit::ImageView>& coverSmallImageView() const {
        return coverSmallImageView_;
    }
    const std::shared_ptr<kit::Button>& backgroundMusicButton() const {
        return backgroundMusicButton_;
    }
    const std::shared_ptr<kit::Button>& backgroundMusicChoiceButton() const {
        return backgroundMusicChoiceButton_;
    }
    const std::shared_ptr<kit::TextView>& showIntrTextView() const { return showIntrTextView_; }
    const std::shared_ptr<kit::Button>& pubButton() const { return pubButton_; }
    const std::shared_ptr<kit::ProgressHUD>& uploadHud() const { return hud_; }

protected:
    // Where the travel-note publisher differs from this screen.
    // The music choice's title for an entry; for an entry without a name, the title naming no
    // music, which the button shows until a list with music has come.
    virtual std::string musicTitle(const IWRespBkMusicListDetail& entry) const;
    virtual bool previewsMusic() const { return true; }
    virtual bool publishesOnlyInNavigation() const { return true; }
    virtual void didPublish(int64_t identifier);

private:
    void chooseMusic(const IWRespBkMusicListDetail& entry);
    void uploadAndPublish();
    void showUploadProgress(const IWJorvShowPubEngine::UploadProgress& progress);
    void uploadEnded(kit::Result<int64_t> uploaded);
    void sent(kit::Result<int64_t> identifier);
    void uploadFailed();
    void endPublishing();                  // the attempt failed: the button works again
    void publishFailed(const char* text);  // says so, then endPublishing()

    std::shared_ptr<IWJorvShowPubEngine> engine_;
    bool publishing_ = false;

    std::shared_ptr<kit::ImageView> coverBigImageView_;
    std::shared_ptr<kit::ImageView> coverSmallImageView_;
    std::shared_ptr<kit::Button> backgroundMusicButton_;
    std::shared_ptr<kit::Button> backgroundMusicChoiceButton_;
    std::shared_ptr<kit::TextView> showIntrTextView_;
    std::shared_ptr<kit::Button> pubButton_;
    std::shared_ptr<kit::ProgressHUD> hud_;
};
