// One question to the game in a frame and its answer. Answers count only from the frame's
// own window and origin; no answer within the time limit, or no frame to ask, gives null.
import { frameSourceOrigin, messageData, postToGame } from './messages';

export type GameAnswer = Record<string, unknown> & { type: string };

export function askGame(
  frame: HTMLIFrameElement | null,
  question: { type: string },
  answerType: string,
  timeoutMs: number,
): Promise<GameAnswer | null> {
  return new Promise((resolve) => {
    const win = frame?.contentWindow;
    if (!frame || !win) {
      resolve(null);
      return;
    }
    const origin = frameSourceOrigin(frame.getAttribute('src'), window.location.href);
    let done = false;
    const finish = (value: GameAnswer | null) => {
      if (done) return;
      done = true;
      window.removeEventListener('message', onMessage);
      clearTimeout(timer);
      resolve(value);
    };
    const onMessage = (e: MessageEvent) => {
      if (e.source !== win || e.origin !== origin) return;
      const data = messageData(e.data);
      if (data?.type === answerType) finish(data);
    };
    window.addEventListener('message', onMessage);
    const timer = setTimeout(() => finish(null), timeoutMs);
    if (!postToGame(frame, question, window.location.href)) finish(null);
  });
}
