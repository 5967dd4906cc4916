#pragma once
#include <string>
#include <vector>

namespace kit {

enum class ImagePickerSourceType { photoLibrary, camera, savedPhotosAlbum };

inline constexpr const char* kMediaTypeImage = "public.image";
inline constexpr const char* kMediaTypeVideo = "public.video";
inline constexpr const char* kMediaTypeMovie = "public.movie";  // what a real camera offers

// What the device offers the image picker. There is no camera here: availability and media types
// are settings ("device.camera.available" = "0"/"1", "device.camera.mediaTypes" = comma list,
// likewise "device.photoLibrary.*"), defaulting to a phone camera: stills and movies.
bool isImagePickerSourceTypeAvailable(ImagePickerSourceType type);
std::vector<std::string> availableMediaTypes(ImagePickerSourceType type);

}  // namespace kit
