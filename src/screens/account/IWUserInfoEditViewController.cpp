/*
 * Drives the profile editor. loadView builds the stretching header with its back, edit and avatar
 * controls, plus a two-section static table. viewDidLoad wires the taps and the area picker, fills
 * the views from the engine's user and starts outside editing. The edit button first switches to
 * editing; pressed again, it saves. When a cropped avatar exists it is uploaded first, and the
 * upload's callback then sends the fields. Shared state: editing_ holds the mode, saving_ and hud_
 * track a save in flight, avatar_ holds the chosen image and avatarUrl_ its uploaded address.
 */
#include "screens/account/IWUserInfoEditViewController.h"

#include "device/IWImagePicker.h"
#include "kit/base/WhileAlive.h"
#include "kit/remoteimage/ImageLoader.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "screens/account/IWAccountForms.h"
#include "ui/IWActionSheet.h"
#include "ui/ImageDrawing.h"
#include "ui/StringIW.h"
#include "ui/Toast.h"

using namespace std::chrono_literals;

std::string IWUserInfoEditViewController::genderText(int64_t gender) {
    if (gender == 0) return "未知";
    if (gender == 1) return "男";
    return "女";
}

void IWUserInfoEditViewController::loadView() {
    IWBaseTableViewController::loadView();
    auto table = tableView();
    // Controls are placed from the table width read once here. With a width of 375 the avatar's x
    // is 142.5 and the edit button's x is 311.
    const double w = table->bounds().size.width;
    headerView_ = IWAccountForms::addStretchingHeader(*table, kHeaderHeight);
    backButton_ = IWAccountForms::addButton(headerView_, {10, 24, 44, 44}, "返回");
    editButton_ = IWAccountForms::addButton(headerView_, {w - 64, 24, 54, 44}, "编辑");
    // The button shows "编辑" normally and "保存" when selected; setEditing drives the selected state,
    // so one button serves both roles.
    editButton_->setTitle("保存", kit::ControlState::selected);
    avatarImageView_ = std::make_shared<kit::ImageView>(kit::Rect{w / 2 - 45, 70, 90, 90});
    // A radius of half the 90-point side makes the view a circle; clipping keeps the image inside
    // it.
    avatarImageView_->layer().setCornerRadius(45);
    avatarImageView_->setClipsToBounds(true);
    headerView_->addSubview(avatarImageView_);
    // The avatar takes taps through a clear button laid over it.
    avatarButton_ = IWAccountForms::addButton(headerView_, {w / 2 - 45, 70, 90, 90}, "");

    auto nickRow = IWAccountForms::makeRow("昵称");
    // The label shows the nickname and the field, in the same place, edits it: one at a time,
    // so the name is never drawn twice.
    nickNameLabel_ = IWAccountForms::addLabel(nickRow->contentView(), {80, 0, 285, 44}, "");
    nickNameTextField_ = std::make_shared<kit::TextField>(kit::Rect{80, 0, 285, 44});
    nickNameTextField_->setPlaceholder("请输入昵称");
    nickRow->contentView()->addSubview(nickNameTextField_);
    auto phoneRow = IWAccountForms::makeRow("手机");
    phoneLabel_ = IWAccountForms::addLabel(phoneRow->contentView(), {80, 0, 285, 44}, "");
    auto sexRow = IWAccountForms::makeRow("性别");
    sexButton_ = IWAccountForms::addButton(sexRow->contentView(), {80, 0, 285, 44}, "");
    auto areaRow = IWAccountForms::makeRow("地区");
    areaButton_ = IWAccountForms::addButton(areaRow->contentView(), {80, 0, 285, 44}, "");
    // Two sections: nickname and phone, then gender and area.
    setStaticCells({{nickRow, phoneRow}, {sexRow, areaRow}});
}

void IWUserInfoEditViewController::viewDidLoad() {
    IWBaseTableViewController::viewDidLoad();
    using F = IWUserInfoEditViewController;
    IWAccountForms::onTap(*backButton_, this, &F::backBtnClick);
    IWAccountForms::onTap(*editButton_, this, &F::editBtnClick);
    IWAccountForms::onTap(*avatarButton_, this, &F::avatarClick);
    IWAccountForms::onTap(*sexButton_, this, &F::sexBtnClick);
    IWAccountForms::onTap(*areaButton_, this, &F::areaBtnClick);

    areaPickView_ = std::make_shared<kit::AreaPickerView>();
    areaPickView_->setNavigationBarHidden(true);
    areaPickView_->setToolbarTintColor(kit::Color::white());
    areaPickView_->setDoneBlock(kit::whileAlive(this, &F::areaPickerDone));
    // The views are filled first; setEditing(false) then shows the label instead of the field and
    // disables the gender and area buttons.
    loadUserInfo();
    setEditing(false);
}

void IWUserInfoEditViewController::loadUserInfo() {
    auto user = engine_->user();
    // With nobody signed in, the views keep their empty initial content.
    if (!user) return;
    std::optional<kit::Url> avatar;
    if (user->avatarSmall) avatar = kit::Url::parse(user->avatarSmall->text());
    kit::setImageWithUrl(avatarImageView_, avatar, kit::Image::named(kAvatarPlaceholder));
    nickNameLabel_->setText(user->nickName);
    nickNameTextField_->setText(user->nickName.value_or(""));
    if (user->phone && !user->phone->empty())
        phoneLabel_->setText(*user->phone);
    else
        phoneLabel_->setText("还未绑定手机号码");
    // A missing gender counts as 0. The button's tag carries the numeric code that saveUserInfo
    // sends.
    const int64_t gender = user->gender.value_or(0);
    sexButton_->setTitle(genderText(gender));
    sexButton_->setTag(gender);
    areaButton_->setTitle(user->addressNormal);
}

void IWUserInfoEditViewController::setEditing(bool editing) {
    editing_ = editing;
    editButton_->setSelected(editing);
    nickNameTextField_->setEnabled(editing);
    // The label and the field trade visibility, so exactly one of them shows the nickname.
    nickNameTextField_->setHidden(!editing);
    nickNameLabel_->setHidden(editing);
    sexButton_->setEnabled(editing);
    // The avatar button stays enabled, but avatarClick ignores taps outside editing.
    areaButton_->setEnabled(editing);
}

void IWUserInfoEditViewController::backBtnClick() {
    if (auto nav = navigationController()) nav->pop(true);
}

void IWUserInfoEditViewController::editBtnClick() {
    // The first press only enters editing; a later press saves.
    if (!editing_) {
        setEditing(true);
        return;
    }
    // While a save is in flight, further presses are ignored.
    if (saving_) return;
    saving_ = true;
    hud_ = kit::ProgressHUD::showAddedTo(view(), true);
    hud_->setMode(kit::HUDMode::indeterminate);
    // With a new avatar, the upload runs first and its callback calls saveUserInfo; otherwise the
    // fields are sent at once.
    if (avatar_)
        uploadAvatar();
    else
        saveUserInfo();
}

void IWUserInfoEditViewController::failSave(const std::string& text) {
    // Only saving_ is cleared; editing mode and avatar_ stay, so the next press saves again.
    saving_ = false;
    if (!hud_) return;
    // The spinner gives way to the text where it stood.
    hud_->setRemoveFromSuperViewOnHide(true);
    hud_->hide(false);
    // hud_ now holds the 1.5-second toast instead of the spinner.
    hud_ = IW::showToast(view(), text, {1500ms, std::nullopt, std::nullopt});
}

void IWUserInfoEditViewController::saveUserInfo() {
    nlohmann::json fields = nlohmann::json::object();
    const std::string nick = nickNameTextField_->text();
    // A blank nickname is left out of the fields, so the stored name is not overwritten with it.
    if (!nick.empty() && !IW::isEmpty(nick)) fields["nick_name"] = nick;
    // avatarUrl_ is set only by a successful upload in this same save.
    if (avatarUrl_) fields["avatar_large"] = *avatarUrl_;
    if (auto area = areaButton_->titleForState(kit::ControlState::normal);
        area && !area->empty() && !IW::isEmpty(*area))
        fields["address_normal"] = *area;
    // Gender is always sent, taken from the button's tag: 0, 1 or 2.
    fields["gender"] = sexButton_->tag();
    engine_->editUserInfo(
        fields, kit::whileAlive(this, [](IWUserInfoEditViewController& self, kit::Result<bool> ok) {
            // A transport error and a false answer are treated alike: the save fails and editing
            // continues.
            if (!ok || !*ok) return self.failSave("用户信息更新失败");
            self.saving_ = false;
            // The views are refilled from the engine's user before editing mode ends.
            self.loadUserInfo();
            if (self.hud_) self.hud_->hide(true);
            self.setEditing(false);
        }));
}

void IWUserInfoEditViewController::avatarClick() {
    // Taps count only in editing mode.
    if (!editing_) return;
    auto sheet = IWActionSheet::create(std::nullopt, {}, "取消", {"拍照", "相册选取"});
    sheet->showInViewCompleteBlock(
        view(), kit::whileAlive(this, [](std::shared_ptr<IWUserInfoEditViewController> self,
                                         int64_t index) {
            // Index 0 is the camera and 1 is the library; any other index, such as the cancel
            // entry, does nothing.
            if (index != 0 && index != 1) return;
            auto picker = std::make_shared<kit::ImagePickerController>();
            picker->setMediaTypes({kit::kMediaTypeImage});
            picker->setAllowsEditing(false);
            picker->setDelegate(std::weak_ptr<kit::ImagePickerControllerDelegate>(self));
            // When the chosen source is unavailable, the picker is still presented with its
            // default source.
            if (index == 1) {
                if (IWImagePicker::isPhotoLibraryAvailable())
                    picker->setSourceType(kit::ImagePickerSourceType::photoLibrary);
            } else if (IWImagePicker::isCameraImageTypeAvailable()) {
                picker->setSourceType(kit::ImagePickerSourceType::camera);
                // The front camera is preferred when the device has one.
                if (kit::ImagePickerController::isCameraDeviceAvailable(kit::CameraDevice::front))
                    picker->setCameraDevice(kit::CameraDevice::front);
            }
            self->present(picker, true);
        }));
}

void IWUserInfoEditViewController::didFinishPicking(kit::ImagePickerController& picker,
                                                    const kit::ImagePickerInfo& info) {
    // Non-image results and missing images only close the picker.
    if (info.mediaType != kit::kMediaTypeImage || !info.originalImage) {
        picker.dismiss(true);
        return;
    }
    auto image = IW::fixOrientation(info.originalImage);
    // The cropper is presented from the dismissal's completion, once the picker has gone.
    picker.dismiss(
        false, kit::whileAlive(this, [image](std::shared_ptr<IWUserInfoEditViewController> self) {
            const double side = self->view()->bounds().size.width;
            // The crop area is a square as wide as the view, placed 100 points from the top.
            auto cropper = std::make_shared<kit::ImageCropperViewController>(
                image, kit::Rect{0, 100, side, side}, 3);
            cropper->setDelegate(std::weak_ptr<kit::ImageCropperDelegate>(self));
            self->present(cropper, true);
        }));
}

void IWUserInfoEditViewController::didCancel(kit::ImagePickerController& picker) {
    picker.dismiss(true);
}

void IWUserInfoEditViewController::didFinish(kit::ImageCropperViewController& cropper,
                                             std::shared_ptr<const kit::Image> cropped) {
    if (cropped) {
        // The crop is scaled to 640 x 640 and previewed at once; it is uploaded only on save.
        avatar_ = IW::imageByScalingAndCroppingForSize(*cropped, {kAvatarSide, kAvatarSide});
        avatarImageView_->setImage(avatar_);
    }
    // The cropper is dismissed either way; a null crop keeps any earlier avatar.
    cropper.dismiss(true);
}

void IWUserInfoEditViewController::didCancel(kit::ImageCropperViewController& cropper) {
    cropper.dismiss(true);
}

void IWUserInfoEditViewController::sexBtnClick() {
    auto sheet = IWActionSheet::create(std::nullopt, {}, "取消", {"男", "女"});
    sheet->showInViewCompleteBlock(
        view(), kit::whileAlive(this, [](IWUserInfoEditViewController& self, int64_t index) {
            // The tags 1 and 2 match genderText; cancelling leaves the button unchanged.
            if (index == 0) {
                self.sexButton_->setTitle("男");
                self.sexButton_->setTag(1);
            } else if (index == 1) {
                self.sexButton_->setTitle("女");
                self.sexButton_->setTag(2);
            }
        }));
}

void IWUserInfoEditViewController::areaBtnClick() {
    areaPickView_->showInView(view());
}

void IWUserInfoEditViewController::areaPickerDone(const std::string& text) {
    // saveUserInfo reads this title as the area to send.
    areaButton_->setTitle(text);
}

// Each section gets a 10-point clear footer.
std::optional<double> IWUserInfoEditViewController::heightForFooter(kit::TableView&, size_t) {
    return 10;
}

std::shared_ptr<kit::View> IWUserInfoEditViewController::viewForFooter(kit::TableView&, size_t) {
    return IWAccountForms::clearView();
}

void IWUserInfoEditViewController::didScroll(kit::ScrollView& scrollView) {
    // The header follows the vertical content offset as the table scrolls.
    IWAccountForms::stretchHeader(headerView_, scrollView.contentOffset().y);
}

void IWUserInfoEditViewController::uploadAvatar() {
    // The address from an earlier save is dropped, so each save uploads avatar_ anew.
    avatarUrl_.reset();
    engine_->uploadAvatar(*avatar_, kit::whileAlive(this, [](IWUserInfoEditViewController& self,
                                                             kit::Result<std::string> url) {
        if (!url) return self.failSave("头像上传失败");
        // saveUserInfo now adds avatar_large to the fields.
        self.avatarUrl_ = std::move(*url);
        self.saveUserInfo();
    }));
}
