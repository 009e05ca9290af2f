// How a text reaches one player or RCON client: a chat message, a coloured server message, an
// RCON answer.
#include "host/messages.h"

#include <array>
#include <cmath>
#include <utility>

#include <fmt/xchar.h>

#include "host/game.h"
#include "host/logger.h"

namespace mendwell::host {
namespace {

const std::array<float, 256>& SrgbToLinearTable() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> values{};
    for (size_t i = 0; i < values.size(); ++i) {
      const double c = static_cast<double>(i) / 255.0;
      values[i] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return values;
  }();
  return table;
}

void SendFinished(AShooterPlayerController* controller, const String& sender,
                  const FCharString& text) {
  auto* send = ResolveFunction<"AShooterPlayerController.ClientChatMessage">();
  String sender_copy = String::CopyOf(sender.Get());
  String message = String::FromWide(text);
  // A record passed by value belongs to the game, which frees its strings: it gets copies of its
  // own, and the plugin frees none of them.
  FChatMessage record{};
  record.SenderName = std::move(sender_copy).Release();
  record.Message = std::move(message).Release();
  record.ReceivedTime = -1.0;
  send(controller, record);
}

}  // namespace

FLinearColor ToLinear(FColor color) {
  const auto& table = SrgbToLinearTable();
  return {table[color.R], table[color.G], table[color.B], static_cast<float>(color.A) / 255.0f};
}

void SendChatMessage(AShooterPlayerController* controller, const String& sender,
                     const String& text) {
  if (controller == nullptr) return;
  SendFinished(controller, sender,
               text::FormatWithoutArguments(text.View()).value_or(FCharString(text.View())));
}

void SendChatMessage(AShooterPlayerController* controller, const String& sender, const String& text,
                     int64_t number) {
  if (controller == nullptr) return;
  SendFinished(controller, sender,
               text::FormatWithNumber(text.View(), number).value_or(FCharString(text.View())));
}

void SendServerMessage(AShooterPlayerController* controller, FColor color, std::string_view text) {
  if (controller == nullptr) return;
  // Taken by pointer: the game copies the text, which stays ours to free.
  String message = String::FromUtf8(text);
  ResolveFunction<"AShooterPlayerController.ClientServerChatDirectMessage">()(
      controller, message.Ptr(), ToLinear(color), false);
}

void AnswerOnConsole(AShooterPlayerController* controller, FColor color, std::string_view text) {
  if (controller == nullptr) {
    LogInfo(text);
    return;
  }
  SendServerMessage(controller, color, text);
}

void SendRconAnswer(RCONClientConnection* connection, const RCONPacket& request,
                    std::string_view text) {
  if (connection == nullptr) return;
  // Taken by pointer: the game copies the text, which stays ours to free.
  String answer = String::FromUtf8(text);
  ResolveFunction<"RCONClientConnection.SendMessageW">()(connection, request.Id, 0, answer.Ptr());
}

}  // namespace mendwell::host
