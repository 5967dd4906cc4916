#pragma once

// The demo device's photo library: a handful of real JPEG photos taken around West Lake on
// different days (one a favourite, one a screenshot), a user album "西湖" and a folder "旅行".
// Filled only when the device's library holds no photo yet.
void IWFillDemoPhotos();
