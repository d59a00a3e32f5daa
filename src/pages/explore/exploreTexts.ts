// Texts of the concept tile, viewer and composer (namespace "explore"), with English defaults.
import { useTexts } from '../../lib/i18n/useTexts';

export const EXPLORE_TEXTS = {
  'concept.view': 'View this look',
  'viewer.back': 'Back',
  'viewer.prompt': 'Prompt',
  'viewer.build': 'Build game from image',
  'viewer.strip': 'Concept looks. Scroll the row to see the next one.',
  'composer.label': 'Describe a game to build',
  'composer.placeholder': 'Add an image reference to build a game from it',
  'composer.references': 'Add references',
  'composer.more': '+{{count}}',
  'composer.style.title': 'Style reference',
  'composer.style.desc': 'Use the style of an image',
  'composer.character.title': 'Character reference',
  'composer.character.desc': 'Generate a character from an image',
  'composer.zone.add': 'Click or drag to add',
  'composer.zone.drop': 'Drop it here',
  'composer.zone.replace': 'Drop to replace',
  'composer.remove': 'Remove reference image',
  'composer.uploadFailed': 'Upload failed',
  'composer.send': 'Create game',
} as const;

export type ExploreTextKey = keyof typeof EXPLORE_TEXTS;
export const useExploreTexts = () => useTexts<ExploreTextKey>('explore', EXPLORE_TEXTS, { suspense: false });
