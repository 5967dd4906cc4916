#pragma once

// Whether the camera or the photo library can be used, asked before the image picker opens.
// Each check that fails tells the user why in an alert, naming the app by its display name.
class IWImagePicker {
public:
    static bool isCameraAvailable();
    static bool isPhotoLibraryAvailable();
    static bool isCameraImageTypeAvailable();
    static bool isCameraVedieoTypeAvailabel();
};
