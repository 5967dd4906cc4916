#include "app/IWBaseTableViewController.h"

// Passes no refresh hook, so table screens hear only the outcome through done.
void IWBaseTableViewController::checkUser(IWCheckUserCompletion done) {
    IWSignInGate::check(shared_from_this(), nullptr, std::move(done));
}
