#pragma once
#include <memory>
#include <optional>
#include <string>

#include "app/IWBaseTableViewController.h"
#include "kit/base/TypeName.h"
#include "kit/image/Image.h"
#include "kit/photos/ImageCropperViewController.h"
#include "kit/photos/ImagePickerController.h"
#include "kit/ui/AreaPickerView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/TextField.h"
#include "screens/account/IWUserInfoEditEngine.h"

// The profile editor: the signed-in user's avatar, nickname, phone, gender and region, shown
// and, in editing mode, changed. A new avatar comes from the camera or the library, is cropped
// and scaled to 640 x 640 and, on save, uploaded as a JPEG to the public bucket under
// "avatar/<unique part>_large.jpg" before the profile is sent. A failed upload or update keeps
// editing mode so the user can save again; the chosen avatar is kept, so every later save
// uploads it anew. Main thread only.
class IWUserInfoEditViewController : public IWBaseTableViewController,
                                     public kit::ImagePickerControllerDelegate,
                                     public kit::ImageCropperDelegate {
public:
    static constexpr const char* kAvatarPlaceholder = "cm_avatar_big";
    static constexpr double kHeaderHeight = 200;
    static constexpr double kAvatarSide = 640;

    IWUserInfoEditViewController() : IWBaseTableViewController(kit::TableViewStyle::grouped) {}
    KIT_TYPE_NAME(IWUserInfoEditViewController)

    void loadView() override;
    void viewDidLoad() override;

    void backBtnClick();
    void editBtnClick();
    void avatarClick();
    void sexBtnClick();
    void areaBtnClick();
    void setEditing(bool editing);
    bool isEditing() const { return editing_; }
    void loadUserInfo();
    void saveUserInfo();

    // The gender's text: 0 "未知", 1 "男", anything else "女".
    static std::string genderText(int64_t gender);

    // Platform callbacks.
    void didFinishPicking(kit::ImagePickerController& picker,
                          const kit::ImagePickerInfo& info) override;
    void didCancel(kit::ImagePickerController& picker) override;
    void didFinish(kit::ImageCropperViewController& cropper,
                   std::shared_ptr<const kit::Image> cropped) override;
    void didCancel(kit::ImageCropperViewController& cropper) override;
    void areaPickerDone(const std::string& text);

    // Table.
    std::optional<double> heightForFooter(kit::TableView&, size_t section) override;
    std::shared_ptr<kit::View> viewForFooter(kit::TableView&, size_t section) override;
    void didScroll(kit::ScrollView&) override;

    std::shared_ptr<kit::ImageView> avatarImageView() const { return avatarImageView_; }
    std::shared_ptr<kit::Button> avatarButton() const { return avatarButton_; }
    std::shared_ptr<kit::Label> nickNameLabel() const { return nickNameLabel_; }
    std::shared_ptr<kit::TextField> nickNameTextField() const { return nickNameTextField_; }
    std::shared_ptr<kit::Label> phoneLabel() const { return phoneLabel_; }
    std::shared_ptr<kit::Button> sexButton() const { return sexButton_; }
    std::shared_ptr<kit::Button> areaButton() const { return areaButton_; }
    std::shared_ptr<kit::Button> editButton() const { return editButton_; }
    std::shared_ptr<kit::Button> backButton() const { return backButton_; }
    std::shared_ptr<kit::View> headerView() const { return headerView_; }
    std::shared_ptr<const kit::Image> avatar() const { return avatar_; }
    std::optional<std::string> avatarUrl() const { return avatarUrl_; }
    std::shared_ptr<kit::AreaPickerView> areaPickView() const { return areaPickView_; }
    std::shared_ptr<kit::ProgressHUD> hud() const { return hud_; }

private:
    void uploadAvatar();
    void failSave(const std::string& text);

    std::shared_ptr<kit::ImageView> avatarImageView_;
    std::shared_ptr<kit::Button> avatarButton_;
    std::shared_ptr<kit::Label> nickNameLabel_;
    std::shared_ptr<kit::TextField> nickNameTextField_;
    std::shared_ptr<kit::Label> phoneLabel_;
    std::shared_ptr<kit::Button> sexButton_;
    std::shared_ptr<kit::Button> areaButton_;
    std::shared_ptr<kit::Button> editButton_;
    std::shared_ptr<kit::Button> backButton_;
    std::shared_ptr<kit::View> headerView_;
    bool editing_ = false;
    bool saving_ = false;
    std::shared_ptr<IWUserInfoEditEngine> engine_ = std::make_shared<IWUserInfoEditEngine>();
    std::shared_ptr<const kit::Image> avatar_;
    std::optional<std::string> avatarUrl_;
    std::shared_ptr<kit::AreaPickerView> areaPickView_;
    std::shared_ptr<kit::ProgressHUD> hud_;
};
