#pragma once
#include <cstdint>
#include <string>

// The values the app would otherwise compile in. Each is a setting (kit::Settings) whose default
// is the shipped value, so a deployment or a test can change it without a rebuild; secrets among
// them are never logged or shown.
namespace IWConfig {

// Key of the disk cache's encrypted entries: 32 uppercase hexadecimal digits.
std::string diskCacheAesKey();

// The app's name as the home screen shows it (the information list's display name).
std::string bundleDisplayName();

// Base addresses of the media hosts, ending in "/". The primary one serves covers, avatars,
// music and public objects; the secondary one serves private videos through signed addresses,
// and its host decides how the video and audio caches name their files.
std::string primaryMediaHost();
std::string secondaryMediaHost();

// The largest video the stream loader downloads ("video.maxBytes", 4 GiB unless set): an answer
// that announces a longer one is taken as broken, not as a video. A value that is not a
// positive number keeps the default.
uint64_t maxVideoBytes();

// Base address of the object store's upload host ("objectstore.uploadHost"), ending in "/".
// Uploads go there with a token the API host hands out; tests point it at the peer.
std::string uploadHost();

// Root address of the API host ("api.root"), which also serves the user centre and the OAuth
// endpoints. Always https outside tests; tests and the demo point it at the peer on loopback.
std::string apiRoot();

// The app's OAuth client: "uc.clientId" (32 lowercase hexadecimal digits) and the secret
// "uc.clientSecret" (40 lowercase hexadecimal digits). The secret is never logged or shown.
std::string oauthClientId();
std::string oauthClientSecret();

// Path of the user-centre request that has an SMS code sent to a phone ("uc.sendPhoneCodePath").
std::string ucSendPhoneCodePath();

// The application store's lookup service for the update check: its root address
// ("store.lookupRoot", GET "lookup?id=...") and the app's numeric identifier in the store
// ("store.appId").
std::string storeLookupRoot();
std::string storeAppId();

// The social-share SDK's registrations at launch. Secrets and keys among them are never logged
// or shown.
// "share.appKey": the SDK's own application key (24 lowercase hexadecimal digits).
std::string shareAppKey();
// "share.weibo.appKey" (10 decimal digits), "share.weibo.appSecret" (32 lowercase hexadecimal
// digits) and "share.weibo.redirectUrl" (a fixed address of the share service).
std::string weiboAppKey();
std::string weiboAppSecret();
std::string weiboRedirectUrl();
// "share.wechat.appId" ("wx" and 16 hexadecimal digits), "share.wechat.appSecret" (32 lowercase
// hexadecimal digits).
std::string wechatAppId();
std::string wechatAppSecret();
// "share.qq.appId" (10 decimal digits), "share.qq.appKey" (16 letters and digits).
std::string qqAppId();
std::string qqAppKey();
// "share.webUrl": the one web address given to both the WeChat and the QQ registration.
std::string shareWebUrl();

}  // namespace IWConfig
