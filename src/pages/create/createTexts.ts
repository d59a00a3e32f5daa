// Texts of the create home ("workshop"), with English defaults.
import { useTexts } from '../../lib/i18n/useTexts';

export const WORKSHOP_TEXTS = {
  'meta.title': 'Create | Korvel',
  'hero.title': 'What game do you want to make?',
  'hero.subtitle': 'Describe it in one sentence. Korvel builds it, and you can ship it to Steam, the App Store and Korvel.',
  'composer.label': 'Describe your game',
  'composer.placeholder': 'Describe the game you want to create...',
  'composer.typingPrefix': 'Ask Korvel to ',
  'composer.submit.plan': 'Draft plan',
  'composer.submit.auto': 'Send',
  'composer.submit.create': 'Create game',
  'composer.tier': 'Model',
  'composer.mode': 'Mode',
  'composer.mode.agent': 'Build',
  'composer.mode.plan': 'Plan first',
  'composer.mode.auto': 'Auto',
  'composer.removeImage': 'Remove image',
  'composer.working': 'Working out what you need…',
  'composer.blocked': 'Our safety check stopped this prompt. Change it and try again.',
  'band.title': 'Make a game of your own',
  'band.subtitle': 'Describe it in one sentence and Korvel builds it.',
  'guide.title': 'Answer',
  'guide.build': 'Build: {{label}}',
  'guide.dismiss': 'Dismiss',
  'ideas.heading': 'Need an idea?',
  'ideas.more': 'Show other ideas',
  'continue.title': 'Continue building',
  'continue.subtitle': 'Builds in progress and games you edited this week.',
  'continue.untitled': 'Untitled game',
  'row.answer': 'Answer',
  'row.approvePlan': 'Approve plan',
  'row.approve': 'Approve',
  'row.tryAgain': 'Try again',
  'row.open': 'Open',
  'plans.untitled': 'Untitled plan',
  'plans.ready': 'Ready to build',
  'plans.planning': 'Planning · {{done}} of {{total}}',
  'plans.review': 'Review plan',
  'plans.continue': 'Continue',
  'plans.label': 'Your open plans',
  'story.label': 'Made with Korvel',
  'story.0': 'A teacher built a history quiz game in an afternoon and her class played it the next day.',
  'story.1': 'Two friends shipped their first racing game to the App Store in one weekend.',
  'story.2': 'A solo maker turned a one-line idea into a farming game with ten thousand players.',
  'landing.examplePrompts.0': 'make a racing game with neon cars drifting through a cyberpunk city',
  'landing.examplePrompts.1': 'build a cozy farming game where you grow crops on a floating island',
  'landing.examplePrompts.2': 'create a platformer where a ninja cat leaps across rooftops at night',
  'landing.examplePrompts.3': 'make a tower defense game with wizards guarding a crystal castle',
  'landing.examplePrompts.4': 'build a space shooter where you dodge asteroids and collect power-ups',
  'landing.examplePrompts.5': 'create a puzzle game about guiding light beams through a haunted mansion',
} as const;

export type WorkshopTextKey = keyof typeof WORKSHOP_TEXTS;
export const useWorkshopTexts = () => useTexts<WorkshopTextKey>('workshop', WORKSHOP_TEXTS, { suspense: false });
export const STORY_COUNT = 3;
/** The example prompts the new-game box types as its placeholder, in order. */
export const EXAMPLE_PROMPT_KEYS = [0, 1, 2, 3, 4, 5].map((i) => `landing.examplePrompts.${i}` as WorkshopTextKey);
