#pragma once

// Defines the app's storyboards and nibs in the kit's registries. main() calls it before
// launching; tests call it after each reset, which empties the registries.
void IWRegisterAppScenes();
