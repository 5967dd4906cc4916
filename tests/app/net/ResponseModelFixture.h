#pragma once
#include <nlohmann/json.hpp>

#include "kit/testing/AppTest.h"
#include "ui/JsonDateInstaller.h"

// Models are read as the app reads them: dates through the app's local conversion, in the
// fixture's pinned zone (UTC+8).
class ResponseModelTest : public kit::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        IWInstallJsonDateConversion();
    }
};

// 2026-06-15 14:00:00 in the fixture's zone.
inline constexpr double kJune15Local14h = 1781503200;
