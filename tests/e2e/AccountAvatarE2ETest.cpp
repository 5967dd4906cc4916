/*
 * Drives the account screens end to end against the test peer. After signing in as the demo user,
 * the test opens the profile editor and turns editing on. It then picks a scripted photo through
 * the avatar sheet, the image picker and the cropper, and saves. A good save uploads a 640×640
 * JPEG to the peer's object store, then sends its address in the profile edit. A failed upload
 * token sends no profile edit and leaves the editor editing.
 */
#include <gtest/gtest.h>

#include <variant>

#include "AccountRoadFixture.h"
#include "kit/image/JpegCodec.h"
#include "kit/net/HttpBytes.h"
#include "kit/photos/ImageCropperViewController.h"
#include "kit/photos/ImagePickerController.h"
#include "screens/account/IWUserInfoEditViewController.h"
#include "ui/IWActionSheet.h"

namespace jvtest {
namespace {

class AccountAvatarE2ETest : public AccountRoadTest {
protected:
    // Returns null when the demo sign-in fails, so callers stop on their own assertion.
    std::shared_ptr<IWUserInfoEditViewController> openEditor() {
        auto centre = signInAsDemo();
        if (!centre) return nullptr;
        tap(centre->userInfoNextButton());
        return waitForScreen<IWUserInfoEditViewController>(On::userCenter);
    }

    // Editing on, the avatar tapped, the library chosen, the scripted photo picked and cropped.
    void pickAndCrop(IWUserInfoEditViewController& editor) {
        tap(editor.avatarButton());
        std::shared_ptr<IWActionSheet> sheet;
        // The avatar sheet is found among the editor view's subviews, and the last IWActionSheet
        // found is used.
        for (const auto& sub : editor.view()->subviews())
            if (auto s = std::dynamic_pointer_cast<IWActionSheet>(sub)) sheet = s;
        ASSERT_TRUE(sheet) << "no avatar sheet";
        tap(sheet->buttonAry().at(1));  // "相册选取"
        std::shared_ptr<kit::ImagePickerController> picker;
        // The test waits until the picker is presented and its presentation has finished before it
        // checks the picker.
        ASSERT_TRUE(waitFor([&] {
            picker = std::dynamic_pointer_cast<kit::ImagePickerController>(
                userCenterNav()->presentedViewController());
            return picker && !picker->isBeingPresented();
        }));
        EXPECT_EQ(picker->sourceType(), kit::ImagePickerSourceType::photoLibrary);
        ASSERT_TRUE(picker->userPicks());
        std::shared_ptr<kit::ImageCropperViewController> cropper;
        ASSERT_TRUE(waitFor([&] {
            cropper = std::dynamic_pointer_cast<kit::ImageCropperViewController>(
                userCenterNav()->presentedViewController());
            return cropper && !cropper->isBeingPresented();
        }));
        // The crop frame is a 375-point square starting at y 100, with scaling limited to 3.
        EXPECT_EQ(cropper->cropFrame(), (kit::Rect{0, 100, 375, 375}));
        EXPECT_EQ(cropper->limitScaleRatio(), 3);
        cropper->confirm();
        // Picking is done only once nothing is presented any more on the user-centre navigation
        // controller.
        ASSERT_TRUE(waitFor([&] { return !userCenterNav()->presentedViewController(); }));
    }
};

TEST_F(AccountAvatarE2ETest, ACroppedAvatarGoesUpAndThePeerServesIt) {
    auto photo = std::make_shared<kit::Image>(1200, 900);
    photo->fill({200, 80, 40, 255});
    kit::ImagePickerController::setScriptedPick(
        kit::ImagePickerInfo{kit::kMediaTypeImage, photo, {}});
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    tap(editor->editButton());
    pickAndCrop(*editor);
    ASSERT_TRUE(editor->avatar());
    // Whatever the 1200×900 source, the cropped avatar is 640×640 pixels and is shown in the
    // avatar image view.
    EXPECT_EQ(editor->avatar()->pixelWidth(), 640);
    EXPECT_EQ(editor->avatar()->pixelHeight(), 640);
    EXPECT_EQ(editor->avatarImageView()->image(), editor->avatar());

    // A second tap on the edit button saves the profile, which ends editing once the upload and
    // the edit finish.
    tap(editor->editButton());
    ASSERT_TRUE(waitFor([&] { return !editor->isEditing(); })) << "the save did not end";
    ASSERT_TRUE(editor->avatarUrl());
    const std::string address = *editor->avatarUrl();
    const std::string host = peer->baseUrl() + "media/public/";
    // rfind with position 0 succeeds only at offset 0, so this is a prefix check for the public
    // avatar path.
    ASSERT_EQ(address.rfind(host + "avatar/", 0), 0u) << address;
    EXPECT_EQ(address.substr(address.size() - 10), "_large.jpg");
    // The key is the address without the public media prefix, and that object must exist in the
    // peer's store.
    const std::string key = address.substr(host.size());
    EXPECT_TRUE(peer->objectStore().hasObject(2, key));
    auto sent = peer->requestsTo("uc/user/user/edit_user_info").back().fields;
    EXPECT_EQ(sent.at("avatar_large"), address);
    EXPECT_EQ((*peer->userCentre().user(kDemoUid))["avatar_large"], address);

    // The address is fetched and decoded, to prove the peer serves a real 640×640 JPEG.
    auto served = kit::fetchBytes(address, "image/jpeg");
    ASSERT_TRUE(served) << served.error();
    const auto& bytes = *served;
    auto jpeg =
        kit::JpegCodec::decode({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    ASSERT_TRUE(jpeg) << "not a JPEG";
    EXPECT_EQ(jpeg->pixelWidth(), 640);
    EXPECT_EQ(jpeg->pixelHeight(), 640);

    // The chosen avatar stays: the next save uploads it again under a new key.
    tap(editor->editButton());
    tap(editor->editButton());
    ASSERT_TRUE(waitFor([&] { return !editor->isEditing(); }));
    ASSERT_TRUE(editor->avatarUrl());
    EXPECT_NE(*editor->avatarUrl(), address);
}

TEST_F(AccountAvatarE2ETest, AFailedUploadSendsNoProfileAndKeepsEditing) {
    auto photo = std::make_shared<kit::Image>(800, 800);
    photo->fill({10, 120, 200, 255});
    kit::ImagePickerController::setScriptedPick(
        kit::ImagePickerInfo{kit::kMediaTypeImage, photo, {}});
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    tap(editor->editButton());
    pickAndCrop(*editor);
    // The upload-token route answers 500, so the upload fails before anything reaches the store.
    jvpeer::PeerScript refuse;
    refuse.status = 500;
    refuse.fields = {{"server_status", 500}, {"server_error", "no token"}};
    peer->script("api/utils/qiniu/get_upload_token", refuse);
    // The number of profile edits is counted before the save, so the later check shows that none
    // was sent.
    const size_t edits = peer->requestsTo("uc/user/user/edit_user_info").size();
    tap(editor->editButton());
    ASSERT_TRUE(
        waitFor([&] { return editor->hud() && editor->hud()->labelText() == "头像上传失败"; }));
    EXPECT_TRUE(editor->isEditing());
    EXPECT_FALSE(editor->avatarUrl());
    EXPECT_EQ(peer->requestsTo("uc/user/user/edit_user_info").size(), edits);
}

}  // namespace
}  // namespace jvtest
