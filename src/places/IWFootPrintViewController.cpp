/*
 * Runs the footprint screen. It loads a travel's stops through the engine, then shows them as pins
 * on the map, in a time line that slides in over a blurred veil, and in a detail panel that rises
 * from below the map. The veil and the time line are added to the app's window rather than to this
 * view, so they are removed by hand on leaving and in the destructor. An answer that arrives
 * before viewDidLoad is parked and replayed there. Tapping a pin plays its video in a player laid
 * over the map, and the player's progress notifications keep a play icon in step or close the
 * player.
 */
#include "places/IWFootPrintViewController.h"

#include "kit/base/WhileAlive.h"
#include "kit/image/Image.h"
#include "kit/ui/Application.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"
#include "player/IWPlayer.h"
#include "ui/Toast.h"

namespace {

constexpr double kFailureMargin = 14;
constexpr double kFailureFontSize = 15;
constexpr double kButtonSide = 45;
constexpr double kCloseSide = 50;
constexpr double kPlayIconSide = 60;
// What the panel's needed height grows by as the map gives it room: the bars above the content.
constexpr double kBarsHeight = 64;
// A zero-size frame just off the top-left corner hides the veil while it stays in the window.
const kit::Rect kOutOfSight{-1, -1, 0, 0};

// Narrows the stop's degrees to float before the map is centred on them; a missing latitude or
// longitude becomes 0.
kit::Coordinate2D singlePrecision(const IWRespTravelsDetailListDetail& stop) {
    return {static_cast<float>(stop.lat.value_or(0)), static_cast<float>(stop.lng.value_or(0))};
}

}  // namespace

IWFootPrintViewController::~IWFootPrintViewController() {
    // The time line and the veil live in the app's window, so without this they would outlive the
    // screen.
    removeWindowViews();
}

// Loading ------------------------------------------------------------------------------------

void IWFootPrintViewController::getFootMarkNeedId(const std::optional<std::string>& needId,
                                                  int64_t idType) {
    // A missing or empty identifier starts no request, so the loading indicator never appears
    // either.
    if (!needId || needId->empty()) return;
    footID_ = needId;
    if (idType == 0) {
        loadTravelData();
    } else {
        loadFootPrintData();
    }
}

void IWFootPrintViewController::loadTravelData() {
    startLoad(0);
}

void IWFootPrintViewController::loadFootPrintData() {
    startLoad(1);
}

void IWFootPrintViewController::startLoad(int64_t idType) {
    // Set before the request so that viewWillAppear shows the indicator; handleServiceDate clears
    // it whatever the outcome.
    requestOutstanding_ = true;
    engine_->getFootMark(*footID_, idType,
                         kit::whileAlive(this, [](IWFootPrintViewController& self,
                                                  kit::Result<IWRespTravelsDetail> answer) {
                             std::optional<IWRespTravelsDetail> model;
                             // A failed answer becomes an empty model, which handleServiceDate
                             // reports with the failure toast.
                             if (answer) model = std::move(*answer);
                             self.handleServiceDate(std::move(model));
                         }));
}

void IWFootPrintViewController::handleServiceDate(std::optional<IWRespTravelsDetail> model) {
    requestOutstanding_ = false;
    // Before viewDidLoad there is no map, panel or time line to fill, so the answer is parked for
    // viewDidLoad to replay.
    if (!mapBackView_) {
        earlyAnswer_ = std::move(model);
        return;
    }
    // The indicator exists only if viewWillAppear showed it while the request was still out.
    if (loading_) {
        loading_->hide(false);
        loading_->removeFromSuperview();
        loading_.reset();
    }
    // A missing model, a missing list and an empty list all end in the failure toast, and the map
    // gets no pins.
    if (!model || !model->list || model->list->empty()) {
        setDefaultAlertWithTitle(kFailureText);
        return;
    }
    const auto& stops = *model->list;
    // The owner's identifier decides whether the edit button appears, before any stop is shown.
    checkUserID(model->id);
    // The first stop is the one the map is centred on and the panel describes; the list is known
    // to be non-empty here.
    loadingClusterNailPositon(stops.front());
    mapBackView_->setPinWithDataModel(stops);
    timeLineView_->setDataModels(stops);
    // Called last, after the map and the time line have their stops.
    updateFrameWith(stops.front());
}

void IWFootPrintViewController::checkUserID(std::optional<int64_t> ownerId) {
    // A missing owner and an owner of 0 both count as no owner.
    if (!ownerId || *ownerId == 0) return;
    if (engine_->isSignedInUser(*ownerId)) addEditButton();
}

void IWFootPrintViewController::addEditButton() {
    // The platform's system Edit item; what editing a footprint means is not decided yet.
    auto edit = std::make_shared<kit::BarButtonItem>("编辑", [](kit::BarButtonItem&) {});
    navigationItem().setRightBarButtonItem(edit);
}

void IWFootPrintViewController::setDefaultAlertWithTitle(const std::string& title) {
    IW::showToast(
        contentView_, title,
        {.shownFor = kFailureShowTime, .margin = kFailureMargin, .fontSize = kFailureFontSize});
}

// Building ------------------------------------------------------------------------------------

void IWFootPrintViewController::loadView() {
    IWBaseViewController::loadView();
    const kit::Rect screen = kit::Screen::main().bounds();
    view()->setFrame(screen);
    // The content view starts below the status and navigation bars, and its height is the whole
    // screen's.
    const double top =
        kit::NavigationController::statusBarHeight + kit::NavigationController::barHeight;
    contentView_ = std::make_shared<kit::View>(kit::Rect{0, top, screen.width(), screen.height()});
    view()->addSubview(contentView_);
}

void IWFootPrintViewController::viewDidLoad() {
    IWBaseViewController::viewDidLoad();
    view()->setBackgroundColor(kit::Color::white());
    contentView_->setBackgroundColor(kit::Color::white());
    setTitle(std::string(kTitle));
    // setupPrepareUI must run first: the time line button is placed from the map's frame, and the
    // player's backing view is sized from the map's bounds.
    setupPrepareUI();
    addTimeLineButtonAndView();
    playVideoOnView(mapBackView_);
    if (earlyAnswer_) {
        // Cleared before the replay, so the parked answer is handled only once.
        auto answer = std::move(*earlyAnswer_);
        earlyAnswer_.reset();
        handleServiceDate(std::move(answer));
    }
}

void IWFootPrintViewController::setupPrepareUI() {
    mapBackView_ = IWLookUpBMapView::create(contentView_->bounds());
    contentView_->addSubview(mapBackView_);

    auto back = std::make_shared<kit::BarButtonItem>(
        std::nullopt, kit::whileAlive(this, [](IWFootPrintViewController& self,
                                               kit::BarButtonItem&) { self.backAction(); }));
    back->setImage(kit::Image::named("cm_back"));
    back->setStyle(kit::BarButtonStyle::plain);
    navigationItem().setLeftBarButtonItem(back);

    const kit::Rect screen = kit::Screen::main().bounds();
    // The panel is the last top-level object of its nib; if the first instantiation gives no view
    // of that type, the nib is registered and instantiated again.
    auto nib = kit::Nib::instantiate(IWSingleVideoDetailView::kNibName, shared_from_this());
    if (!nib.empty())
        singleDetailView_ = std::dynamic_pointer_cast<IWSingleVideoDetailView>(nib.back());
    if (!singleDetailView_) {
        IWSingleVideoDetailView::registerNib();
        nib = kit::Nib::instantiate(IWSingleVideoDetailView::kNibName, shared_from_this());
        singleDetailView_ = std::dynamic_pointer_cast<IWSingleVideoDetailView>(nib.back());
    }
    // The panel starts just below the screen, square at the screen's width; the height callback
    // set in updateFrameWith later lifts it into view.
    singleDetailView_->setFrame({0, screen.height(), screen.width(), screen.width()});
    contentView_->addSubview(singleDetailView_);
}

// The window is taken from the application delegate first, then the key window, then this view's
// own window; null if none has one.
std::shared_ptr<kit::View> IWFootPrintViewController::applicationWindow() {
    auto& app = kit::Application::shared();
    if (auto d = app.delegate()) {
        if (auto w = d->window()) return w;
    }
    if (auto w = app.keyWindow()) return w;
    auto v = view();
    return v && v->window() ? v->window()->shared_from_this() : nullptr;
}

void IWFootPrintViewController::addTimeLineButtonAndView() {
    const kit::Rect screen = kit::Screen::main().bounds();
    // The button sits 15 points from the right edge (60 in, 45 wide) and 40 points above the map's
    // bottom.
    timeLineButton_ = std::make_shared<kit::Button>(kit::Rect{
        screen.width() - 60, mapBackView_->frame().height() - 40, kButtonSide, kButtonSide});
    timeLineButton_->setBackgroundImage(kit::Image::named("tr_calender"));
    timeLineButton_->addAction(
        kit::ControlEvent::touchUpInside,
        kit::whileAlive(
            this, [](IWFootPrintViewController& s, kit::Control&) { s.showTimeLineAction(); }));
    mapBackView_->addSubview(timeLineButton_);

    auto window = applicationWindow();
    effectView_ = std::make_shared<kit::VisualEffectView>(kit::BlurEffectStyle::light);
    effectView_->setAlpha(0.8);
    // The veil starts hidden; showTimeLineAction spreads it over the window and tapAction hides it
    // again.
    effectView_->setFrame(kOutOfSight);
    effectView_->setUserInteractionEnabled(true);
    effectView_->addGestureRecognizer(std::make_shared<kit::TapGestureRecognizer>(kit::whileAlive(
        this, [](IWFootPrintViewController& s, kit::GestureRecognizer&) { s.tapAction(); })));
    // With no window found, neither the veil nor the time line is shown anywhere.
    if (window) window->addSubview(effectView_);

    // Two thirds of the screen wide and placed just past the right edge; showTimeLineAction slides
    // it left by that same width.
    timeLineView_ =
        IWTimeLineView::create({screen.width(), 0, screen.width() * 2 / 3, screen.height()});
    timeLineView_->setBackgroundColor(kit::Color::white());
    // The cast gives null unless this controller is also an IWTimeLineViewDelegate.
    timeLineView_->setDelegate(
        std::dynamic_pointer_cast<IWTimeLineViewDelegate>(shared_from_this()));
    if (window) window->addSubview(timeLineView_);
}

void IWFootPrintViewController::playVideoOnView(const std::shared_ptr<IWLookUpBMapView>& map) {
    const kit::Rect screen = kit::Screen::main().bounds();
    // The backing view is made once here, sized to the map, but added to the content view only
    // when a video plays.
    iwPlayerBackView_ = std::make_shared<kit::View>(map->bounds());
    dismissButton_ = std::make_shared<kit::Button>(
        kit::Rect{screen.width() - kCloseSide, 0, kCloseSide, kCloseSide});
    dismissButton_->setImage(kit::Image::named("cm_close"));
    // Each player progress notification runs removeIWPlayer, which either ends the playback or
    // updates the play icon.
    progressObserver_ = kit::NotificationCenter::defaultCenter().addObserver(
        IWPlayerProgressChangedNotification, nullptr,
        kit::whileAlive(this, [](IWFootPrintViewController& s, const kit::Notification&) {
            s.removeIWPlayer();
        }));
    // Tapping a pin hands its video to playVideo.
    map->setCallback(kit::whileAlive(this, &IWFootPrintViewController::playVideo));
}

// Appearing and leaving --------------------------------------------------------------------------

void IWFootPrintViewController::viewWillAppear(bool animated) {
    IWBaseViewController::viewWillAppear(animated);
    // The map view is told of each appearance so it can resume.
    if (mapBackView_ && mapBackView_->mapView()) mapBackView_->mapView()->viewWillAppear();
    if (auto nav = navigationController()) nav->navigationBar()->setTintColor(kit::Color::white());
    // loadingShown_ keeps the indicator to at most one showing, even across later appearances
    // while the request is still out.
    if (footID_ && !loadingShown_ && requestOutstanding_) {
        loadingShown_ = true;
        loading_ = kit::ProgressHUD::showAddedTo(contentView_, animated);
        loading_->setLabelText(std::string());
    }
}

void IWFootPrintViewController::viewWillDisappear(bool animated) {
    IWBaseViewController::viewWillDisappear(animated);
    if (mapBackView_) {
        if (auto map = mapBackView_->mapView()) map->viewWillDisappear();
        // The map view is detached on every disappearance, not only when the screen leaves.
        mapBackView_->setMapView(nullptr);
    }
    // Only a real departure removes the window views and the player; covering the screen with
    // another keeps them.
    if (isMovingFromParent() || isBeingDismissed()) {
        removeWindowViews();
        if (iwPlayer_) removeIWPlayerWithDismissButton();
    }
}

void IWFootPrintViewController::removeWindowViews() {
    if (timeLineView_) {
        // The delegate is cleared first, so the detached time line can no longer call back into
        // this controller.
        timeLineView_->setDelegate({});
        timeLineView_->removeFromSuperview();
    }
    if (effectView_) effectView_->removeFromSuperview();
}

void IWFootPrintViewController::backAction() {
    if (auto nav = navigationController()) nav->pop(true);
}

// The time line ---------------------------------------------------------------------------------

void IWFootPrintViewController::showTimeLineAction() {
    const kit::Rect screen = kit::Screen::main().bounds();
    // Slides the time line left by two thirds of the screen and spreads the veil over the whole
    // window, or the screen if there is no window.
    kit::View::animate(kTimeLineAnimation, [&] {
        kit::Rect f = timeLineView_->frame();
        timeLineView_->setFrame(
            {f.origin.x - screen.width() * 2 / 3, f.origin.y, f.width(), f.height()});
        if (auto window = applicationWindow()) {
            effectView_->setFrame(window->bounds());
        } else {
            effectView_->setFrame(screen);
        }
    });
}

void IWFootPrintViewController::tapAction() {
    const kit::Rect screen = kit::Screen::main().bounds();
    kit::View::animate(kTimeLineAnimation, [&] {
        kit::Rect f = timeLineView_->frame();
        // Sends the time line back to the right edge, wherever it was, and hides the veil.
        timeLineView_->setFrame({screen.width(), f.origin.y, f.width(), f.height()});
        effectView_->setFrame(kOutOfSight);
    });
}

void IWFootPrintViewController::timeLineView(IWTimeLineView&,
                                             const IWRespTravelsDetailListDetail& stop) {
    // The time line closes before the map moves, and it still closes when there is no map view.
    tapAction();
    if (!mapBackView_ || !mapBackView_->mapView()) return;
    auto map = mapBackView_->mapView();
    // Zooms to the time line's level and centres on the chosen stop without animation.
    map->setZoomLevel(static_cast<float>(kTimeLineZoom));
    map->setCenterCoordinate({stop.lat.value_or(0), stop.lng.value_or(0)}, false);
}

// The map and the panel
// ----------------------------------------------------------------------------

void IWFootPrintViewController::loadingClusterNailPositon(
    const IWRespTravelsDetailListDetail& stop) {
    if (auto map = mapBackView_->mapView()) map->setCenterCoordinate(singlePrecision(stop), true);
}

void IWFootPrintViewController::updateFrameWith(const IWRespTravelsDetailListDetail& stop) {
    singleDetailView_->setCallbackHeight(kit::whileAlive(this, [](IWFootPrintViewController& self,
                                                                  double height) {
        // Example: a panel reporting a height of 200 shrinks the map by 264 and lifts the panel by
        // 264 while setting its height to 200.
        const double room = height + kBarsHeight;
        const double width = kit::Screen::main().bounds().width();
        kit::View::animate(kPanelAnimation, [&] {
            kit::Rect m = self.mapBackView_->frame();
            self.mapBackView_->setFrame({m.origin.x, m.origin.y, m.width(), m.height() - room});
            kit::Rect p = self.singleDetailView_->frame();
            self.singleDetailView_->setFrame({p.origin.x, p.origin.y - room, p.width(), height});
            // The button is placed 60 points above the shrunken map's bottom, reading the map
            // frame that was just set in the same block.
            self.timeLineButton_->setFrame(
                {width - 60, self.mapBackView_->frame().height() - 60, kButtonSide, kButtonSide});
        });
    }));
    // The callback is installed before the detail is set, so if the panel reports its height while
    // taking the detail, the frames already move.
    singleDetailView_->setSingleDetail(stop);
}

// Playing a stop
// -----------------------------------------------------------------------------------

void IWFootPrintViewController::playVideo(const std::string& video) {
    // Only one player at a time: a running one is disposed of before the next video is looked up.
    if (iwPlayer_) removeIWPlayerWithDismissButton();
    auto url = engine_->videoUrl(video);
    // With no address, nothing is built and the toast is shown instead.
    if (!url) {
        // No address could be had for the stop: there is nothing to play.
        setDefaultAlertWithTitle(kNoVideoText);
        return;
    }
    const double width = kit::Screen::main().bounds().width();
    // The player's height is two thirds of its width; for example, a screen 375 wide gives a 375
    // by 250 player.
    iwPlayer_ = IWPlayer::create({0, 0, width, width * 2 / 3});
    iwPlayer_->setBackgroundColor(kit::Color::black());
    playerHolder_ = std::make_shared<kit::View>(mapBackView_->bounds());
    playerHolder_->addSubview(iwPlayer_);

    // The backing view is added again for each playback and placed over the map's current frame.
    contentView_->addSubview(iwPlayerBackView_);
    iwPlayerBackView_->setFrame(mapBackView_->frame());
    iwPlayerBackView_->addSubview(dismissButton_);
    // The button is reused for every playback, so its old actions are cleared and a tap dismisses
    // only once.
    dismissButton_->removeAllActions();
    dismissButton_->addAction(
        kit::ControlEvent::touchUpInside,
        kit::whileAlive(this, [](IWFootPrintViewController& s, kit::Control&) {
            s.removeIWPlayerWithDismissButton();
        }));
    iwPlayerBackView_->addSubview(playerHolder_);
    addPlayIcon();
    // The button finally rests in the player's top-right corner, so it sits above the video.
    dismissButton_->setFrame({width - kCloseSide, 0, kCloseSide, kCloseSide});
    iwPlayer_->addSubview(dismissButton_);
    iwPlayer_->play(url);
}

void IWFootPrintViewController::addPlayIcon() {
    playIcon_ = std::make_shared<kit::ImageView>(kit::Rect{0, 0, kPlayIconSide, kPlayIconSide});
    playIcon_->setImage(kit::Image::named("jvd_play"));
    kit::Rect b = iwPlayer_->bounds();
    // The play icon is centred on the player.
    playIcon_->setCenter({b.midX(), b.midY()});
    iwPlayer_->addSubview(playIcon_);
}

void IWFootPrintViewController::removeIWPlayerWithDismissButton() {
    // iwPlayer_ is cleared before dispose, so any removeIWPlayer call made meanwhile finds no
    // player.
    auto player = std::move(iwPlayer_);
    if (player) {
        player->dispose();
        player->removeFromSuperview();
    }
    // The holder is dropped and made again for each playback; the backing view and dismiss button
    // are kept for reuse.
    if (playerHolder_) playerHolder_->removeFromSuperview();
    playerHolder_.reset();
    if (iwPlayerBackView_) iwPlayerBackView_->removeFromSuperview();
}

void IWFootPrintViewController::removeIWPlayer() {
    if (iwPlayer_ && iwPlayer_->hasFailed()) {
        // The stop's video cannot be played after all: say so, as when it has no address.
        removeIWPlayerWithDismissButton();
        setDefaultAlertWithTitle(kNoVideoText);
        return;
    }
    // Progress 1 means the video reached its end: the player is removed, and the next check then
    // returns because iwPlayer_ is null.
    if (iwPlayer_ && iwPlayer_->progress() == 1) removeIWPlayerWithDismissButton();
    if (!iwPlayer_ || !playIcon_) return;
    // The icon shows while stopped or paused and hides while playing; any other state leaves it as
    // it was.
    switch (iwPlayer_->state()) {
        case IWPlayer::kStateStopped:
        case IWPlayer::kStatePaused:
            playIcon_->setHidden(false);
            break;
        case IWPlayer::kStatePlaying:
            playIcon_->setHidden(true);
            break;
        default:
            break;
    }
}
