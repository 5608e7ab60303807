#include "Platform/MessageUI/MFMailComposeViewController.hpp"

namespace {
bool canSend = false;
} // namespace

bool MFMailComposeViewController::canSendMail()
{
    return canSend;
}

void MFMailComposeViewController::setCanSendMail(bool can)
{
    canSend = can;
}

void MFMailComposeViewController::finish(MFMailComposeResult result)
{
    if (auto d = mailComposeDelegate.lock()) {
        d->mailComposeController(*this, result, std::nullopt);
    }
}
