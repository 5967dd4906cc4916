/*
 * Builds the show-publishing screen, wires its buttons and carries one publish attempt through to
 * the share screen. pubBtnClick sets publishing_, disables the button and calls checkUser;
 * uploadAndPublish asks the engine to upload the clips, feeding showUploadProgress, which makes
 * hud_ on the first report, and then uploadEnded. A finished upload goes to pubShows and the
 * engine's send, whose answer sent turns into didPublish and the share segue, filled in by
 * prepareForSegue. chooseMusic keeps the chosen entry's bk_id in the choice button's tag, and the
 * music toggle's selected state decides whether that id is played and sent. Every failure path
 * ends in endPublishing.
 */
#include "publishing/IWJorvShowPubViewController.h"

#include <cstdio>

#include "app/IWDefaultLoadingView.h"
#include "kit/base/WhileAlive.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Segue.h"
#include "kit/ui/VisualEffectView.h"
#include "publishing/IWJorvShowPubShareViewController.h"
#include "ui/IWActionSheet.h"
#include "ui/TextViewPlaceholder.h"

namespace {

const kit::Color kAccent = kit::Color::fromRGB(0, 153, 224, 1);
const kit::Color kFieldBackground = kit::Color::white(0.95);

// Formats the upload counter, e.g. done 2 and all 5 give "(2/5)". The 64-byte buffer holds two
// 64-bit numbers of at most 20 characters each plus the three marks.
std::string uploadCount(int64_t done, int64_t all) {
    char text[64];
    std::snprintf(text, sizeof text, "(%lld/%lld)", static_cast<long long>(done),
                  static_cast<long long>(all));
    return text;
}

}  // namespace

IWJorvShowPubViewController::IWJorvShowPubViewController(IWJorvShowPubEngine::Target target)
    : engine_(IWJorvShowPubEngine::create(target)) {}

IWJorvShowPubViewController::~IWJorvShowPubViewController() {
    // An upload in flight may keep the engine a while; the music stops with the screen.
    engine_->stopMusic();
}

void IWJorvShowPubViewController::setVideos(std::vector<IWDBJvVideos> videos) {
    engine_->setVideos(std::move(videos));
}

// -- The interface file ----------------------------------------------------------------------

void IWJorvShowPubViewController::loadView() {
    const kit::Rect screen = kit::Screen::main().bounds();
    const double w = screen.size.width;
    const double h = screen.size.height;
    auto root = std::make_shared<kit::View>(screen);
    root->setBackgroundColor(kit::Color::white());

    // The big cover spans the width under a 64-point top and is 200 high; the small cover is
    // centred on it, e.g. w = 375 gives x = 107.5 and y = 104.
    coverBigImageView_ = std::make_shared<kit::ImageView>(kit::Rect{{0, 64}, {w, 200}});
    coverBigImageView_->setContentMode(kit::ContentMode::scaleAspectFill);
    coverBigImageView_->setClipsToBounds(true);
    root->addSubview(coverBigImageView_);
    coverSmallImageView_ =
        std::make_shared<kit::ImageView>(kit::Rect{{w / 2 - 80, 64 + 40}, {160, 120}});
    coverSmallImageView_->setContentMode(kit::ContentMode::scaleAspectFill);
    coverSmallImageView_->setClipsToBounds(true);
    root->addSubview(coverSmallImageView_);

    // The description sits 12 points below the big cover (64 + 200 + 12 = 276).
    showIntrTextView_ = std::make_shared<kit::TextView>(kit::Rect{{12, 276}, {w - 24, 110}});
    showIntrTextView_->setFont(kit::Font::systemFont(15));
    showIntrTextView_->setBackgroundColor(kFieldBackground);
    root->addSubview(showIntrTextView_);

    // The toggle's selected state is the music switch: its title reads on when selected, and
    // playBackgroundAudio and pubShows read isSelected().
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

    // Pinned 72 points above the bottom and 48 high, leaving a 24-point margin.
    pubButton_ = std::make_shared<kit::Button>(kit::Rect{{12, h - 72}, {w - 24, 48}});
    pubButton_->setTitle(std::string("发布"));
    pubButton_->setTitleColor(kit::Color::white());
    pubButton_->setBackgroundColor(kAccent);
    pubButton_->layer().setCornerRadius(6);
    root->addSubview(pubButton_);
    setView(root);
}

// The loading view this returns is removed when the music list answer arrives, whether or not it
// holds music.
std::shared_ptr<IWLoadingViewDelegate> IWJorvShowPubViewController::getLoadingView() {
    return IWDefaultLoadingView::fromNib();
}

void IWJorvShowPubViewController::viewDidLoad() {
    IWBaseViewController::viewDidLoad();
    setTitle(std::string("发布"));
    IW::setPlaceholder(*showIntrTextView_, std::string("说说这段旅程…"));
    // Until a list with music comes (and when none does) the title names no music.
    chooseMusic(IWRespBkMusicListDetail{});

    // Turns a member-function pointer into a control action bound through kit::whileAlive, so the
    // handlers run on the screen passed in as s.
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

    engine_->loadMusicList(kit::whileAlive(
        this, [](IWJorvShowPubViewController& s, kit::Result<IWRespBkMusicList> list) {
            // Only the first entry is chosen; the toggle stays unselected, so nothing plays until
            // the user switches music on.
            if (list && list->list && !list->list->empty()) s.chooseMusic(list->list->front());
            // A list that did not come, or holds no music, leaves the title naming none.
            if (auto loading = s.loadingView()) loading->remove();
        }));

    // Each cover is asked at its own view's bounds size, which loadView has already set.
    coverBigImageView_->setImage(engine_->firstCover(coverBigImageView_->bounds().size));
    coverSmallImageView_->setImage(engine_->firstCover(coverSmallImageView_->bounds().size));
    // The blur is inserted directly above the big cover, so the small cover, added later and
    // therefore higher, stays sharp above the blur.
    auto blur = std::make_shared<kit::VisualEffectView>(kit::BlurEffectStyle::dark);
    blur->setFrame(coverBigImageView_->frame());
    blur->setAlpha(0.7);
    view()->insertSubviewAbove(blur, coverBigImageView_);
}

void IWJorvShowPubViewController::viewWillDisappear(bool animated) {
    IWBaseViewController::viewWillDisappear(animated);
    // Leaving the screen stops any preview; the destructor stops it too.
    engine_->stopMusic();
}

// -- Music -----------------------------------------------------------------------------------

std::string IWJorvShowPubViewController::musicTitle(const IWRespBkMusicListDetail& entry) const {
    // An entry without a name yields the prefix alone, which is what the default entry from
    // viewDidLoad shows.
    return kMusicTitleFormatPrefix + entry.bk_name.value_or("");
}

void IWJorvShowPubViewController::chooseMusic(const IWRespBkMusicListDetail& entry) {
    backgroundMusicChoiceButton_->setTitle(musicTitle(entry));
    // The entry's bk_id rides in the tag; an entry without one stores 0.
    backgroundMusicChoiceButton_->setTag(entry.bk_id.value_or(0));
}

void IWJorvShowPubViewController::backgroundMusicBtnClick() {
    // Flips the switch first, so playBackgroundAudio acts on the new state.
    backgroundMusicButton_->setSelected(!backgroundMusicButton_->isSelected());
    playBackgroundAudio();
}

void IWJorvShowPubViewController::backgroundMusicChoiceBtnClick() {
    std::vector<std::string> titles;
    std::vector<IWRespBkMusicListDetail> entries;
    // A copy of the entries is captured by the sheet's callback, so the index it reports maps to
    // the titles shown even if the engine's list changes meanwhile.
    if (const auto& list = engine_->bkMusicList(); list && list->list) entries = *list->list;
    for (const auto& entry : entries)
        titles.push_back(musicTitle(entry));
    auto sheet = IWActionSheet::create(std::nullopt, {}, std::string("取消"), titles);
    sheet->showInViewCompleteBlock(
        view(), kit::whileAlive(this, [entries](IWJorvShowPubViewController& s, int64_t index) {
            // Any index outside the copied entries is ignored, leaving the choice as it was.
            if (index < 0 || static_cast<size_t>(index) >= entries.size()) return;
            s.chooseMusic(entries[static_cast<size_t>(index)]);
            s.playBackgroundAudio();
        }));
}

void IWJorvShowPubViewController::playBackgroundAudio() {
    // When previewsMusic() is false neither play nor stop reaches the engine; the choice still
    // counts for pubShows.
    if (!previewsMusic()) return;
    if (backgroundMusicButton_->isSelected())
        engine_->playMusic(backgroundMusicChoiceButton_->tag());
    else
        engine_->stopMusic();
}

// -- Publishing ------------------------------------------------------------------------------

void IWJorvShowPubViewController::endPublishing() {
    publishing_ = false;
    pubButton_->setEnabled(true);
}

void IWJorvShowPubViewController::pubBtnClick() {
    // Guards a second press while an attempt runs, alongside the disabled button.
    if (publishing_) return;
    publishing_ = true;
    pubButton_->setEnabled(false);
    // A failed user check ends the attempt without uploading.
    checkUser(kit::whileAlive(this, [](IWJorvShowPubViewController& s, bool ok, IWUC&) {
        if (!ok) return s.endPublishing();
        s.uploadAndPublish();
    }));
}

void IWJorvShowPubViewController::uploadAndPublish() {
    hud_.reset();  // a display of an earlier attempt is on its way out by itself
    // Two callbacks: progress reports per file, then one end result holding the uploaded count or
    // an error.
    engine_->uploadClips(
        kit::whileAlive(this,
                        [](IWJorvShowPubViewController& s,
                           const IWJorvShowPubEngine::UploadProgress& progress) {
                            s.showUploadProgress(progress);
                        }),
        kit::whileAlive(this, [](IWJorvShowPubViewController& s, kit::Result<int64_t> uploaded) {
            s.uploadEnded(std::move(uploaded));
        }));
}

void IWJorvShowPubViewController::showUploadProgress(
    const IWJorvShowPubEngine::UploadProgress& progress) {
    // hud_ is created on the first progress report, so an upload that reports none leaves it null.
    if (!hud_) {
        hud_ = kit::ProgressHUD::showAddedTo(view(), true);
        // The display removes itself from its superview when hidden.
        hud_->setRemoveFromSuperViewOnHide(true);
        hud_->setMode(kit::HUDMode::annularDeterminate);
        hud_->setLabelText(std::string(kUploadingText));
    }
    // The ring shows the current file's fraction; the details line counts files.
    hud_->setProgress(progress.fileFraction);
    hud_->setDetailsLabelText(uploadCount(progress.done, progress.all));
}

void IWJorvShowPubViewController::uploadEnded(kit::Result<int64_t> uploaded) {
    // Of the upload errors only the engine's kKeysNotStored gets its own text; every other one
    // goes to uploadFailed.
    if (!uploaded) {
        const auto& error = uploaded.error();
        if (error.domain == IWJorvShowPubEngine::kErrorDomain &&
            error.code == IWJorvShowPubEngine::kKeysNotStored)
            return publishFailed(kKeysNotStoredText);
        return uploadFailed();
    }
    if (*uploaded == 0) return pubShows();  // every clip went up before: no progress to show
    // hud_ is kept after hiding, so publishFailed can still take it down at once if sending fails.
    if (hud_) hud_->hide(true, kUploadHudHideDelay);
    // With publishesOnlyInNavigation() true and no navigation controller the attempt ends without
    // sending; a subclass returning false always sends.
    if (!publishesOnlyInNavigation() || navigationController())
        pubShows();
    else
        endPublishing();
}

void IWJorvShowPubViewController::uploadFailed() {
    // The progress display turns into the failure message; when no progress was ever shown, the
    // button only becomes usable again.
    if (hud_) {
        hud_->setMode(kit::HUDMode::text);
        hud_->setLabelText(std::string(kUploadFailedText));
        hud_->setDetailsLabelText(std::nullopt);
        hud_->hide(true, kFailureHudHideDelay);
    }
    endPublishing();
}

void IWJorvShowPubViewController::publishFailed(const char* text) {
    // The progress display of the upload may still be fading; the failure takes its place.
    if (hud_) {
        // Hidden without animation and dropped, so the next attempt builds a fresh display.
        hud_->hide(false);
        hud_.reset();
    }
    IW::showToast(view(), text, {kFailureHudHideDelay, std::nullopt, std::nullopt});
    endPublishing();
}

void IWJorvShowPubViewController::pubShows() {
    std::optional<int64_t> music;
    // The music id is sent only when the switch is on; otherwise music stays empty.
    if (backgroundMusicButton_->isSelected()) music = backgroundMusicChoiceButton_->tag();
    engine_->send(
        showIntrTextView_->text(), music,
        kit::whileAlive(this, [](IWJorvShowPubViewController& s, kit::Result<int64_t> identifier) {
            s.sent(std::move(identifier));
        }));
}

void IWJorvShowPubViewController::sent(kit::Result<int64_t> identifier) {
    // On success publishing_ stays true and the button disabled, as the road goes on to the share
    // screen.
    if (identifier) return didPublish(*identifier);
    const auto& error = identifier.error();
    // A failed request shows nothing; the failures that are the publisher's own say so.
    if (error.domain != IWJorvShowPubEngine::kErrorDomain) return endPublishing();
    publishFailed(error.code == IWJorvShowPubEngine::kKeysNotStored ? kKeysNotStoredText
                                                                    : kPublishFailedText);
}

void IWJorvShowPubViewController::didPublish(int64_t identifier) {
    // The new show's id is the segue's sender, read back as int64_t in prepareForSegue.
    performSegue(kShareSegue, identifier);
}

void IWJorvShowPubViewController::prepareForSegue(kit::Segue& segue, const std::any& sender) {
    IWBaseViewController::prepareForSegue(segue, sender);
    // Other segues get only the base class's preparation.
    if (segue.identifier() != kShareSegue) return;
    auto share = std::dynamic_pointer_cast<IWJorvShowPubShareViewController>(segue.destination());
    if (!share) return;
    // The pointer form of any_cast gives null for a sender of another type, leaving the share
    // screen's show id at 0.
    if (const auto* id = std::any_cast<int64_t>(&sender)) share->setShowId(*id);
    // The share image is a 200-point square cover; when there is no cover the share screen keeps
    // the image it had.
    if (auto cover = engine_->firstCover({kShareIconSide, kShareIconSide}))
        share->setShareImg(cover);
    share->setIntro(showIntrTextView_->text());
}
