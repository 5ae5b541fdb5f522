/*
 * Sends the player's message to the feedback service and shows how it went. A click saves the
 * game, builds the query and starts a routine that swaps the form for a status view and waits for
 * the answer. The handle of that routine is the shared state: while it runs, the button is
 * disabled and further sends are ignored. Success closes the popup; a failure leaves its message
 * on show.
 */
#include "online/FeedbackPopup.h"

#include <sstream>

#include "engine/core/Time.h"
#include "engine/platform/Preferences.h"
#include "online/BackendClient.h"
#include "online/PlayfabManager.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveGameManager.h"

namespace VelmorLib::Playfab {

// The message is left out altogether when empty. The play time is written with the stream's
// default six significant digits, so 1234.567 is sent as 1234.57.
std::string FeedbackPopup::FeedbackQuery(const std::string& displayName, const std::string& message,
                                         const std::string& gameId, float timePlayed,
                                         const std::string& gameVersion) {
    std::ostringstream time;
    time << timePlayed;
    std::string query = "rate_type=0&user_id=" + EncodeUrlPart(displayName);
    if (!message.empty()) query += "&message=" + EncodeUrlPart(message);
    query += "&game_id=" + EncodeUrlPart(gameId) + "&game_time=" + EncodeUrlPart(time.str()) +
             "&game_version=" + EncodeUrlPart(gameVersion);
    return query;
}

void FeedbackPopup::OnFrame() {
    PopupWindow::OnFrame();
    if (engine::Button* send = sendFeedbackButton.Get()) {
        const engine::TextInput* input = inputField.Get();
        // Worked out anew each frame, so the button follows both the typing and the end of a
        // request.
        send->interactable = input && !input->text.empty() && !sending_.IsRunning();
    }
}

void FeedbackPopup::SendFeedback() {
    // The button's state is only as fresh as the last frame, so a second call is stopped here too.
    if (sending_.IsRunning()) return;
    auto* saves = VelmorLib::Saving::SaveGameManager::Instance();
    auto* save = saves ? saves->GetSaveGame<korvex::KorvexSave>() : nullptr;
    if (saves && save) saves->SaveGame();
    const PlayfabManager* facade = PlayfabManager::Instance().Get();
    const std::string message = inputField ? inputField->text : std::string();
    // Without a save or a facade the values fall back to empty texts and 0. The query is passed by
    // value because the routine outlives this call.
    sending_ = StartRoutine(SendFeedbackRoutine(FeedbackQuery(
        save ? save->GetData("DisplayName", "") : "", message, facade ? facade->packageIdentifier : "",
        save ? save->timePlayed : 0, facade ? facade->applicationVersion : "")));
}

engine::Routine FeedbackPopup::SendFeedbackRoutine(std::string query) {
    if (engine::GameObject* form = formObject.Get()) form->SetActive(false);
    if (engine::GameObject* view = sendingObject.Get()) view->SetActive(true);
    if (engine::Label* status = sendingText.Get()) status->text = "Enviando...";
    PlayfabManager* facade = PlayfabManager::Instance().Get();
    if (!facade) {
        if (engine::Label* status = sendingText.Get()) status->text = "Serviço indisponível";
        co_return;
    }
    auto sending = facade->AnswerWithin(facade->FeedbackRequest(std::move(query)), kTimeoutSeconds);
    const BackendAnswer answer = co_await sending;
    // Looked up only after the wait, since the label may have gone in the meantime.
    engine::Label* status = sendingText.Get();
    // A refusal or the time-out, told as it is.
    if (answer.error) {
        if (status) status->text = answer.error->message;
        co_return;
    }
    if (status) status->text = answer.bytes;
    // Leaves the answer readable for half a second, in real time so that a paused game doesn't
    // hold it up. The preference is written only on this path, after a successful answer.
    co_await engine::WaitRealSeconds(0.5f);
    engine::Preferences::Get().SetInt("Rating Opened", 1);
    ClosePopup();
}

void FeedbackPopup::OnEndClose() {
    PopupWindow::OnEndClose();
    // Game time runs at normal speed again once the popup has closed, whatever the scale was
    // before.
    engine::Time::SetScale(1);
}

}  // namespace VelmorLib::Playfab
