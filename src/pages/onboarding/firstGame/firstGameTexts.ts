// Texts of the guided first game (namespace "onboarding"), with English defaults.
import { useTexts } from '../../../lib/i18n/useTexts';

export const FIRST_GAME_TEXTS = {
  'firstGame.commitment.lead': "Let's make",
  'firstGame.commitment.tail': 'your first game.',
  'firstGame.commitment.join': 'Join 300,000+ builders on Korvel',
  'firstGame.commitment.ready': "I'm ready",
  'firstGame.fork.lead': 'Where do you',
  'firstGame.fork.tail': 'want to start?',
  'firstGame.fork.idea.title': 'I already have an idea',
  'firstGame.fork.idea.desc': 'Describe it in a sentence',
  'firstGame.fork.image.title': 'Start with an image',
  'firstGame.fork.image.desc': 'Pick a look, we build from it',
  'firstGame.fork.assets.title': 'Upload custom assets',
  'firstGame.fork.assets.desc': 'Bring your own models, art or sound',
  'firstGame.fork.not_sure.title': "I'm not sure",
  'firstGame.fork.not_sure.desc': 'Start from one of ours',
  'firstGame.prompt.lead': 'What game do you',
  'firstGame.prompt.tail': 'want to make?',
  'firstGame.prompt.hint': 'A sentence is enough — you can refine everything after',
  'firstGame.notSure.lead': 'Not sure? Start',
  'firstGame.notSure.tail': 'from one of these.',
  'firstGame.notSure.hint': 'Pick one to fill the prompt, then edit it however you like',
  'firstGame.submit': 'Build my game',
  'firstGame.submitPlan': 'Continue',
  'firstGame.creating.lead': "We're building",
  'firstGame.creating.tail': 'your game.',
  'firstGame.status.starting': 'Starting up…',
  'firstGame.status.waiting': 'Waiting for your answer',
  'firstGame.status.building': 'Building your game',
  'firstGame.transcript.empty': 'Getting started…',
  'firstGame.done.lead': 'Your game',
  'firstGame.done.tail': 'is ready.',
  'firstGame.done.continue': 'Continue in Studio',
  'firstGame.done.loading': 'Loading your game…',
  'firstGame.failed.lead': 'That one',
  'firstGame.failed.tail': "didn't take.",
  'firstGame.failed.retry': 'Try again',
  'firstGame.failed.open': 'Open in Studio',
  'firstGame.error.generic': 'Something went wrong.',
  'firstGame.back': 'Back',
  'firstGame.skip': 'Skip',
} as const;

export type FirstGameTextKey = keyof typeof FIRST_GAME_TEXTS;
export const useFirstGameTexts = () => useTexts<FirstGameTextKey>('onboarding', FIRST_GAME_TEXTS, { suspense: false });

export const READY_MADE = [
  { id: 'kingdom', emoji: '🏰', label: 'Cozy kingdom builder', seed: 'a cozy medieval kingdom builder where you grow a village and keep your people happy' },
  { id: 'racer', emoji: '🏎️', label: 'Neon arcade racer', seed: 'a neon arcade racer where you drift through a glowing city to beat the clock' },
  { id: 'dungeon', emoji: '🗝️', label: 'Dungeon crawler', seed: 'a dungeon crawler where you explore rooms, fight monsters and collect loot' },
  { id: 'farm', emoji: '🌱', label: 'Floating-island farm', seed: 'a farming game on floating islands where you grow crops and build bridges' },
  { id: 'platformer', emoji: '🌲', label: 'Forest platformer', seed: 'a forest platformer where you jump across treetops and collect glowing seeds' },
  { id: 'space', emoji: '🚀', label: 'Space trader', seed: 'a space trading game where you fly between planets buying low and selling high' },
] as const;
