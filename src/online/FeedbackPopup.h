#pragma once

#include <string>

#include "engine/content/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextInput.h"
#include "ui/popup/PopupWindow.h"

namespace VelmorLib::Playfab {

/// The player writes a few words to the studio; they go to the feedback service with the
/// player's name, play time and the game's version.
class FeedbackPopup : public VelmorLib::Popup::PopupWindow {
public:
    /// Real seconds the service has to answer.
    static constexpr float kTimeoutSeconds = 5;

    engine::Ref<engine::Button> sendFeedbackButton;
    engine::Ref<engine::TextInput> inputField;
    engine::Ref<engine::GameObject> formObject;
    engine::Ref<engine::GameObject> sendingObject;
    engine::Ref<engine::Label> sendingText;
    ENGINE_FIELDS(FeedbackPopup, animator, backgroundImage, sendFeedbackButton, inputField, formObject,
                  sendingObject, sendingText)
    ENGINE_METHODS(FeedbackPopup, SendFeedback, ClosePopup, OnBeginShow, OnEndShow, OnBeginClose, OnEndClose)

    void SendFeedback();
    void OnEndClose() override;

    /// The query of the request for `message`, in the service's order, without the token.
    static std::string FeedbackQuery(const std::string& displayName, const std::string& message,
                                     const std::string& gameId, float timePlayed,
                                     const std::string& gameVersion);

protected:
    void OnFrame() override;

private:
    engine::Routine SendFeedbackRoutine(std::string query);

    engine::RoutineHandle sending_;
};

}  // namespace VelmorLib::Playfab
