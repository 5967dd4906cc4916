#include "account/IWNewestAnswer.h"

#include "account/IWUC.h"

IWNewestAnswer::Ticket IWNewestAnswer::ask() {
    return {++newest_, IWUC::sharedInstance().accountGeneration()};
}

bool IWNewestAnswer::take(const Ticket& ticket) {
    ++answered_;
    return ticket.request == newest_ &&
           ticket.account == IWUC::sharedInstance().accountGeneration();
}
