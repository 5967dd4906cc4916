/*
 * Works out the token's expiry moment from updateTime and expiresIn and compares it with the
 * present time on the kit clock.
 */
#include "records/IWAccessToken.h"

double IWAccessToken::expiresAt() const {
    const double updated = updateTime ? updateTime->timeIntervalSince1970() : 0;
    return updated + static_cast<double>(expiresIn.value_or(0));
}

bool IWAccessToken::isAccessTokenExpires() const {
    return expiresAt() <= kit::Date::now().timeIntervalSince1970();
}
