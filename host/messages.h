// How a text reaches one player or RCON client: a chat message, a coloured server message, an
// RCON answer.
#pragma once

#include <arkapi/api.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/string.h"
#include "text/format.h"

namespace mendwell::host {

// `text` is a brace format without arguments; a text that is not a valid format is sent as it
// stands. Nothing is sent to a null controller.
void SendChatMessage(AShooterPlayerController* controller, const String& sender,
                     const String& text);
// The same with one argument: `text` is a brace format for `number`.
void SendChatMessage(AShooterPlayerController* controller, const String& sender, const String& text,
                     int64_t number);

// `text`, UTF-8, is sent as it stands. Nothing is sent to a null controller.
void SendServerMessage(AShooterPlayerController* controller, FColor color, std::string_view text);

// A console command's answer: to the player who ran it, as a server message; with no player (the
// server's own console) it has nobody to go to, and goes to the log as an info line.
void AnswerOnConsole(AShooterPlayerController* controller, FColor color, std::string_view text);

// The answer to an RCON request: `text`, UTF-8, as it stands, without colour.
void SendRconAnswer(RCONClientConnection* connection, const RCONPacket& request,
                    std::string_view text);

// The sRGB decoding curve for R, G and B, and A / 255.
FLinearColor ToLinear(FColor color);

}  // namespace mendwell::host
