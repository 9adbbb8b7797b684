#pragma once

// Requests for the next incremental download to push the anti-passback service address to the
// controllers ("APCtrl") and each reader's anti-passback group ("APReader"), kept in the profile
// container "Options". A missing container or key counts as a request.

namespace APRequest {
constexpr int ServiceAddress = 0x1; // "APCtrl"
constexpr int ReaderGroups = 0x2;   // "APReader"
} // namespace APRequest

// The pending requests as APRequest bits.
int GetAPRequests();
// Sets the keys of the given bits to 1 (asked) or 0 (done), making the container when it is
// missing; the profile is flushed. Nothing is written when the container cannot be made.
void SetAPRequests(int bits, bool asked);
// The incremental download's answer to the requests of the given bits: 0 (done), or 1 when a push
// failed. Written only where the container is kept: without it every push stays asked.
void AnswerAPRequests(int bits, bool stillAsked);
// How often the push of `bit` was asked in this program so far (SetAPRequests with `asked`): a push
// takes it before it reads what it sends, and a request asked again meanwhile is not answered.
unsigned APRequestsAsked(int bit);
