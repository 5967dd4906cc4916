#include "publishing/IWJorvShowPubViewController.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "app/IWDefaultLoadingView.h"
#include "kit/base/DateFormat.h"
#include "kit/base/WhileAlive.h"
#include "kit/runtime/Clock.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Segue.h"
#include "kit/ui/VisualEffectView.h"
#include "net/IWHttpService.h"
#include "net/IWMediaUrl.h"
#include "objectstore/IWQiniuManager.h"
#include "player/IWAudioPlayer.h"
#include "publishing/IWJorvShowPubShareViewController.h"
#include "ui/IWActionSheet.h"
#include "ui/StringIW.h"
#include "ui/TextViewPlaceholder.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const kit::Color kAccent = kit::Color::fromRGB(0, 153, 224, 1);
const kit::Color kFieldBackground = kit::Color::white(0.95);

std::string uploadCount(int64_t done, int64_t all) {
    char text[64];
    std::snprintf(text, sizeof text, "(%lld/%lld)", static_cast<long long>(done),
                  static_cast<long long>(all));
    return text;
}

bool hasKey(const IWDBJvVideos& clip) {
    return clip.qn_key && !clip.qn_key->empty();
}

}  // namespace

IWJorvShowPubViewController::IWJorvShowPubViewController() = default;

IWJorvShowPubViewController::~IWJorvShowPubViewController() {
    if (audioPlayer_) audioPlayer_->dispose();
}

std::shared_ptr<IWJorvShowPubViewController> IWJorvShowPubViewController::self() {
    return std::static_pointer_cast<IWJorvShowPubViewController>(shared_from_this());
}

void IWJorvShowPubViewController::setVideos(std::vector<IWDBJvVideos> videos) {
    for (auto& clip : videos) {
        if (!clip.video_id) continue;
        if (auto stored = videoManager_.getVideo(*clip.video_id)) clip = *stored;
    }
    videos_ = std::move(videos);
}

// -- The interface file ----------------------------------------------------------------------

void IWJorvShowPubViewController::loadView() {
    const kit::Rect screen = kit::Screen::main().bounds();
    const double w = screen.size.width;
    const double h = screen.size.height;
    auto root = std::make_shared<kit::View>(screen);
    root->setBackgroundColor(kit::Color::white());

    coverBigImageView_ = std::make_shared<kit::ImageView>(kit::Rect{{0, 64}, {w, 200}});
    coverBigImageView_->setContentMode(kit::ContentMode::scaleAspectFill);
    coverBigImageView_->setClipsToBounds(true);
    root->addSubview(coverBigImageView_);
    coverSmallImageView_ =
        std::make_shared<kit::ImageView>(kit::Rect{{w / 2 - 80, 64 + 40}, {160, 120}});
    coverSmallImageView_->setContentMode(kit::ContentMode::scaleAspectFill);
    coverSmallImageView_->setClipsToBounds(true);
    root->addSubview(coverSmallImageView_);

    showIntrTextView_ = std::make_shared<kit::TextView>(kit::Rect{{12, 276}, {w - 24, 110}});
    showIntrTextView_->setFont(kit::Font::systemFont(15));
    showIntrTextView_->setBackgroundColor(kFieldBackground);
    root->addSubview(showIntrTextView_);

    backgroundMusicButton_ = std::make_shared<kit::Button>(kit::Rect{{12, 398}, {84, 36}});
    backgroundMusicButton_->setTitle(std::string("音乐：关"));
    backgroundMusicButton_->setTitle(std::string("音乐：开"), kit::ControlState::selected);
    backgroundMusicButton_->setTitleColor(kit::Color::black());
    backgroundMusicButton_->setTitleColor(kAccent, kit::ControlState::selected);
    backgroundMusicButton_->setBackgroundColor(kFieldBackground);
    root->addSubview(backgroundMusicButton_);
    backgroundMusicChoiceButton_ =
        std::make_shared<kit::Button>(kit::Rect{{104, 398}, {w - 116, 36}});
    backgroundMusicChoiceButton_->setTitleColor(kit::Color::black());
    backgroundMusicChoiceButton_->setBackgroundColor(kFieldBackground);
    root->addSubview(backgroundMusicChoiceButton_);

    pubButton_ = std::make_shared<kit::Button>(kit::Rect{{12, h - 72}, {w - 24, 48}});
    pubButton_->setTitle(std::string("发布"));
    pubButton_->setTitleColor(kit::Color::white());
    pubButton_->setBackgroundColor(kAccent);
    pubButton_->layer().setCornerRadius(6);
    root->addSubview(pubButton_);
    setView(root);
}

std::shared_ptr<IWLoadingViewDelegate> IWJorvShowPubViewController::getLoadingView() {
    return IWDefaultLoadingView::fromNib();
}

void IWJorvShowPubViewController::viewDidLoad() {
    IWBaseViewController::viewDidLoad();
    setTitle(std::string("发布"));
    IW::setPlaceholder(*showIntrTextView_, std::string("说说这段旅程…"));
    backgroundMusicChoiceButton_->setTitle(std::string(kMusicTitleFormatPrefix));
    backgroundMusicChoiceButton_->setTag(0);

    auto tap = [this](void (IWJorvShowPubViewController::*action)()) {
        return kit::whileAlive(
            this, [action](IWJorvShowPubViewController& s, kit::Control&) { (s.*action)(); });
    };
    backgroundMusicButton_->addAction(kit::ControlEvent::touchUpInside,
                                      tap(&IWJorvShowPubViewController::backgroundMusicBtnClick));
    backgroundMusicChoiceButton_->addAction(
        kit::ControlEvent::touchUpInside,
        tap(&IWJorvShowPubViewController::backgroundMusicChoiceBtnClick));
    pubButton_->addAction(kit::ControlEvent::touchUpInside,
                          tap(&IWJorvShowPubViewController::pubBtnClick));

    IWHttpService::sharedInstance().getBkMusicList(
        kit::whileAlive(this, [](IWJorvShowPubViewController& s,
                                 std::optional<IWRespBkMusicList> list, std::optional<kit::Error>) {
            s.bkMusicList_ = std::move(list);
            if (s.bkMusicList_ && s.bkMusicList_->list && !s.bkMusicList_->list->empty())
                s.chooseMusic(s.bkMusicList_->list->front());
            // A list that did not come leaves the format with no name: no music to choose.
            if (auto loading = s.loadingView()) loading->remove();
        }));

    if (!videos_.empty() && videos_.front().video_id) {
        const int64_t first = *videos_.front().video_id;
        coverBigImageView_->setImage(
            videoManager_.getVideCover(first, coverBigImageView_->bounds().size));
        coverSmallImageView_->setImage(
            videoManager_.getVideCover(first, coverSmallImageView_->bounds().size));
    }
    auto blur = std::make_shared<kit::VisualEffectView>(kit::BlurEffectStyle::dark);
    blur->setFrame(coverBigImageView_->frame());
    blur->setAlpha(0.7);
    view()->insertSubviewAbove(blur, coverBigImageView_);
}

void IWJorvShowPubViewController::viewWillDisappear(bool animated) {
    IWBaseViewController::viewWillDisappear(animated);
    if (audioPlayer_) {
        audioPlayer_->dispose();
        audioPlayer_.reset();
    }
}

// -- Music -----------------------------------------------------------------------------------

std::string IWJorvShowPubViewController::musicTitle(const IWRespBkMusicListDetail& entry) const {
    return kMusicTitleFormatPrefix + entry.bk_name.value_or("");
}

void IWJorvShowPubViewController::chooseMusic(const IWRespBkMusicListDetail& entry) {
    backgroundMusicChoiceButton_->setTitle(musicTitle(entry));
    backgroundMusicChoiceButton_->setTag(entry.bk_id.value_or(0));
}

std::optional<IWRespBkMusicListDetail> IWJorvShowPubViewController::musicEntry(
    const std::optional<IWRespBkMusicList>& list, int64_t bkId) {
    std::optional<IWRespBkMusicListDetail> found;
    if (!list || !list->list) return found;
    for (const auto& entry : *list->list)
        if (entry.bk_id && *entry.bk_id == bkId) found = entry;
    return found;
}

void IWJorvShowPubViewController::backgroundMusicBtnClick() {
    backgroundMusicButton_->setSelected(!backgroundMusicButton_->isSelected());
    playBackgroundAudio();
}

void IWJorvShowPubViewController::backgroundMusicChoiceBtnClick() {
    std::vector<std::string> titles;
    std::vector<IWRespBkMusicListDetail> entries;
    if (bkMusicList_ && bkMusicList_->list) entries = *bkMusicList_->list;
    for (const auto& entry : entries)
        titles.push_back(musicTitle(entry));
    auto sheet = IWActionSheet::create(std::nullopt, {}, std::string("取消"), titles);
    sheet->showInViewCompleteBlock(
        view(), kit::whileAlive(this, [entries](IWJorvShowPubViewController& s, int64_t index) {
            if (index < 0 || static_cast<size_t>(index) >= entries.size()) return;
            s.chooseMusic(entries[static_cast<size_t>(index)]);
            s.playBackgroundAudio();
        }));
}

void IWJorvShowPubViewController::playBackgroundAudio() {
    if (!previewsMusic()) return;
    if (audioPlayer_) {
        audioPlayer_->dispose();
        audioPlayer_.reset();
    }
    if (!backgroundMusicButton_->isSelected()) return;
    auto entry = musicEntry(bkMusicList_, backgroundMusicChoiceButton_->tag());
    auto url = entry ? IWPrimaryMediaUrl(entry->bk_url) : std::nullopt;
    if (!url) return;  // no such entry, or one without a track: nothing to hear
    audioPlayer_ = IWAudioPlayer::create();
    audioPlayer_->playURLWithCache(*url);
}

// -- Publishing ------------------------------------------------------------------------------

std::string IWJorvShowPubViewController::objectKey(kit::Date now, const std::string& uniquePart) {
    return "jorv_show/" + kit::formatDate(now, "yyyy/MM") + "/" + uniquePart + ".mp4";
}

std::optional<std::string> IWJorvShowPubViewController::videosJson(
    const std::vector<IWDBJvVideos>& videos, const Subtitles& subtitles) {
    json list = json::array();
    for (const auto& clip : videos) {
        json entry = {{"video", clip.qn_key.value_or("")}};
        // A clip recorded without a fix has no place; it is not put at 0°, 0°.
        if (clip.lat && clip.lng && std::isfinite(*clip.lat) && std::isfinite(*clip.lng)) {
            entry["lng"] = *clip.lng;
            entry["lat"] = *clip.lat;
        }
        if (clip.video_id) {
            auto it = subtitles.find(*clip.video_id);
            if (it != subtitles.end() && it->second && !IW::isEmpty(*it->second))
                entry["video_subtitle"] = *it->second;
        }
        list.push_back(std::move(entry));
    }
    try {
        return list.dump();
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

void IWJorvShowPubViewController::endPublishing() {
    publishing_ = false;
    pubButton_->setEnabled(true);
}

void IWJorvShowPubViewController::pubBtnClick() {
    if (publishing_) return;
    publishing_ = true;
    pubButton_->setEnabled(false);
    checkUser(kit::whileAlive(this, [](IWJorvShowPubViewController& s, bool ok, IWUC&) {
        if (!ok) return s.endPublishing();
        s.uploadAndPublish();
    }));
}

void IWJorvShowPubViewController::uploadAndPublish() {
    const kit::Date now = kit::clock().now();
    std::map<std::string, fs::path> table;
    std::set<std::string> keys;
    auto attempt = std::make_shared<std::vector<IWDBJvVideos>>();
    bool unreadable = false;
    for (auto& clip : videos_) {
        if (hasKey(clip)) continue;
        const std::string key = objectKey(now, IWQiniuManager::sharedInstance().getUID());
        // Only a file of the clip folder is ever sent.
        if (!clip.video_name || !IWVideoManagerEngine::isPlainFileName(*clip.video_name))
            unreadable = true;
        else
            table[key] = IWVideoManagerEngine::getVideoDocument() / *clip.video_name;
        clip.qn_bucket = kClipBucket;
        clip.qn_key = key;
        keys.insert(key);
        attempt->push_back(clip);
    }
    if (keys.empty()) return pubShows();

    const auto all = static_cast<int64_t>(videos_.size());
    const int64_t done = all - static_cast<int64_t>(keys.size());
    hud_ = kit::ProgressHUD::showAddedTo(view(), true);
    hud_->setRemoveFromSuperViewOnHide(true);
    hud_->setMode(kit::HUDMode::annularDeterminate);
    hud_->setLabelText(std::string(kUploadingText));
    hud_->setDetailsLabelText(uploadCount(done, all));
    if (unreadable) return uploadFailed(keys);

    auto weak = std::weak_ptr<kit::ViewController>(weak_from_this());
    auto screen = [weak] {
        return std::static_pointer_cast<IWJorvShowPubViewController>(weak.lock());
    };
    IWQiniuManager::sharedInstance().uploadFiles(
        table, kClipBucket,
        kit::whileAlive(this,
                        [done, all](IWJorvShowPubViewController& s, const std::string&,
                                    int64_t number, double percent, double) {
                            if (!s.hud_) return;
                            s.hud_->setProgress(percent);
                            s.hud_->setDetailsLabelText(uploadCount(done + number, all));
                        }),
        [screen, attempt](const json& results) {
            // The objects are in the store whatever became of the screen: their rows say so.
            IWVideoManagerEngine store;
            for (const auto& clip : *attempt)
                if (clip.video_id && clip.qn_key && results.contains(*clip.qn_key))
                    store.updateVideo(clip, *clip.video_id);
            auto s = screen();
            if (!s) return;
            if (s->hud_) s->hud_->hide(true, kUploadHudHideDelay);
            if (!s->publishesOnlyInNavigation() || s->navigationController())
                s->pubShows();
            else
                s->endPublishing();
        },
        kit::whileAlive(this, [keys](IWJorvShowPubViewController& s, const std::string&,
                                     const kit::Error&) { s.uploadFailed(keys); }));
}

void IWJorvShowPubViewController::uploadFailed(const std::set<std::string>& keys) {
    if (hud_) {
        hud_->setMode(kit::HUDMode::text);
        hud_->setLabelText(std::string(kUploadFailedText));
        hud_->setDetailsLabelText(std::nullopt);
        hud_->hide(true, kFailureHudHideDelay);
    }
    // Every clip of the attempt goes up again next time, including any already stored.
    for (auto& clip : videos_) {
        if (clip.qn_key && keys.count(*clip.qn_key)) {
            clip.qn_key.reset();
            clip.qn_bucket.reset();
        }
    }
    endPublishing();
}

void IWJorvShowPubViewController::publishFailed() {
    // The progress display of the upload may still be fading; the failure takes its place.
    if (hud_) {
        hud_->hide(false);
        hud_.reset();
    }
    auto hud = kit::ProgressHUD::showAddedTo(view(), true);
    hud->setMode(kit::HUDMode::text);
    hud->setLabelText(std::string(kPublishFailedText));
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(true, kFailureHudHideDelay);
    endPublishing();
}

void IWJorvShowPubViewController::pubShows() {
    json parameters = json::object();
    // A show without its clips would be published empty.
    auto list = videosJson(videos_, subtitles_);
    if (!list || list->empty()) return publishFailed();
    parameters["videos_json"] = *list;
    parameters["show_intro"] = showIntrTextView_->text();
    if (backgroundMusicButton_->isSelected()) {
        // Music on with no entry of that id: nothing played, so nothing is claimed.
        if (auto entry = musicEntry(bkMusicList_, backgroundMusicChoiceButton_->tag()))
            parameters["bk_id"] = *entry->bk_id;
    }
    sendPublication(parameters,
                    kit::whileAlive(this, [](IWJorvShowPubViewController& s, int64_t identifier,
                                             std::optional<kit::Error> error) {
                        if (error || identifier == IWHttpService::kFailedIdentifier)
                            return s.endPublishing();
                        // Taken, but not named: there is no show to share or to open.
                        if (identifier <= 0) return s.publishFailed();
                        s.didPublish(identifier);
                    }));
}

void IWJorvShowPubViewController::sendPublication(const json& parameters, Sent done) {
    IWHttpService::sharedInstance().pubJorvShow(parameters, std::move(done));
}

void IWJorvShowPubViewController::didPublish(int64_t identifier) {
    performSegue(kShareSegue, identifier);
}

void IWJorvShowPubViewController::prepareForSegue(kit::Segue& segue, const std::any& sender) {
    IWBaseViewController::prepareForSegue(segue, sender);
    if (segue.identifier() != kShareSegue) return;
    auto share = std::dynamic_pointer_cast<IWJorvShowPubShareViewController>(segue.destination());
    if (!share) return;
    if (const auto* id = std::any_cast<int64_t>(&sender)) share->setShowId(*id);
    if (!videos_.empty() && videos_.front().video_id)
        share->setShareImg(videoManager_.getVideCover(*videos_.front().video_id,
                                                      {kShareIconSide, kShareIconSide}));
    share->setIntro(showIntrTextView_->text());
}
