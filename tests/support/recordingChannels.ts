// Delivery channels that only note what the alert controller had announced:
// popups and voices are recorded, sound and speech succeed at once.

import type { NotificationCandidate } from "../../ui/alerting/notificationCandidate";
import type { DeliveryChannels, NotificationSoundPlayer } from "../../ui/alerting/notificationDelivery";
import { SENT, type PlaybackResult } from "../../ui/alerting/playbackResult";

/** Every sound engine operation, played at once. */
export const instantSound = new Proxy({}, { get: () => async () => SENT }) as NotificationSoundPlayer;

export function recordingChannels(now: () => number) {
  const popups: NotificationCandidate[] = [];
  const voices: NotificationCandidate[] = [];
  let popupResult: PlaybackResult = SENT;
  const channels: DeliveryChannels = {
    showPopup: async (candidate) => {
      popups.push(candidate);
      return popupResult;
    },
    sound: instantSound,
    playCandidateVoice: (candidate) => {
      voices.push(candidate);
      return SENT;
    },
    speakText: async () => SENT,
    now,
  };
  return {
    channels,
    popups,
    voices,
    /** Every later popup answers with this. */
    failPopups(result: PlaybackResult) {
      popupResult = result;
    },
  };
}
