// English texts of the "gameChat" namespace, carried in code as the defaults of the
// locale files (public/locales/<language>/gameChat.json hold the same keys).
import { useTexts } from '../lib/i18n/useTexts';

export const GAME_CHAT_TEXTS = {
  title: 'Chat',
  close: 'Close chat',
  reconnecting: 'Reconnecting…',
  playingNow: '{{count}} playing now',
  chatting: '{{count}} chatting',
  unavailable: "Chat isn't available for this game.",
  'off.title': 'Chat is off',
  'off.body': 'The creator turned chat off for this game.',
  'off.creatorBody': "Players can't read or send messages.",
  'off.turnOn': 'Turn chat on',
  'off.turnedOn': 'Chat is on.',
  'off.failed': "Couldn't change the chat setting. Try again.",
  loading: 'Loading chat…',
  error: "Couldn't load chat.",
  retry: 'Try again',
  'older.loading': 'Loading older messages…',
  'older.load': 'Load older messages',
  'older.failed': "Couldn't load older messages. Try again",
  start: 'This is the start of the chat.',
  'empty.signedIn': 'No messages yet. Say hi!',
  'empty.guest': 'No messages yet.',
  'badge.creator': 'Creator',
  'badge.staff': 'Korvel',
  justNow: 'just now',
  newMessages: 'New messages',
  announce: '{{username}}: {{body}}',
  'composer.label': 'Message',
  'composer.placeholder': 'Say something',
  'composer.hint': 'Enter to send, Shift+Enter for a new line.',
  'composer.left': '{{count}} characters left',
  'composer.over': '{{count}} characters too many',
  'composer.send': 'Send',
  guest: 'Sign up to chat',
  banned: "You can't use chat right now.",
  mutedForever: "You're muted in this room.",
  mutedUntil: "You're muted in this room until {{time}}.",
  cantPost: "You can't post in this room.",
  'error.slowDown': 'Slow down. You can send again in {{count}} seconds.',
  'error.links': "Links aren't allowed in chat.",
  'error.empty': 'Write something first.',
  'error.tooLong': 'Messages can be up to 500 characters.',
  'error.signIn': 'Sign in again to chat.',
  'error.failed': "Couldn't send. Try again.",
  actions: 'Message actions',
  delete: 'Delete',
  'delete.confirm': 'Delete this message?',
  cancel: 'Cancel',
  deleted: 'Message deleted.',
  deleteFailed: "Couldn't delete the message.",
  dismiss: 'Dismiss',
} as const;

export type GameChatTextKey = keyof typeof GAME_CHAT_TEXTS;

export function useGameChatTexts() {
  return useTexts<GameChatTextKey>('gameChat', GAME_CHAT_TEXTS, { suspense: false });
}
