// Texts of the help page (namespace "marketing", under "help."), with English defaults.
import { useTexts } from '../lib/i18n/useTexts';

export const HELP_TEXTS = {
  'help.metaTitle': 'Help Center | Korvel',
  'help.metaDescription':
    'Get help with Korvel. Learn how to create games with AI, manage your projects, and get the most out of the platform.',
  'help.ldName': 'Korvel Help Center',
  'help.ldDescription': 'Help and support for Korvel AI game development platform.',
  'help.title': 'Help Guide',
  'help.subtitle': 'Everything you need to make, share and grow your games.',
  'help.docsTitle': 'Korvel Documentation',
  'help.docsSubtitle': 'Step-by-step guides for every part of Korvel.',
  'help.onThisPage': 'On this page',
  'help.documentation': 'Documentation',
  'help.gettingStarted': 'Getting Started',
  'help.faq': 'FAQ',
  'help.fullGuides': 'Full guides',
  'help.toc.what-is-korvel': 'What is Korvel',
  'help.toc.creating-games': 'Creating Games',
  'help.toc.debugging-bugs': 'Debugging & Bug Fixes',
  'help.toc.your-dashboard': 'Your Dashboard',
  'help.toc.your-storefront': 'Your Storefront',
  'help.toc.game-settings': 'Game Settings & Privacy',
  'help.toc.explore-community': 'Explore & Community',
  'help.heading.what-is-korvel': 'What is Korvel',
  'help.heading.creating-games': 'Creating Games',
  'help.heading.debugging-bugs': 'Debugging & Fixing Bugs',
  'help.heading.your-dashboard': 'Your Dashboard',
  'help.heading.your-storefront': 'Your Storefront',
  'help.heading.game-settings': 'Game Settings & Privacy',
  'help.heading.explore-community': 'Explore & Community',
  'help.body.what-is-korvel':
    'Korvel turns a description into a playable game. You describe your idea, Korvel builds it, you play it, and you refine it by telling Korvel what to change, as many times as you like.',
  'help.body.creating-games':
    'Every game is built in the studio. Start with a plan so Korvel agrees on the design before it writes code, add reference images for the look you want, speak your prompts with voice mode, and queue several requests while a build is running.',
  'help.body.debugging-bugs':
    'Play-test your game in the preview and tell Korvel what went wrong, in your own words. The fix button sends the error straight to the AI, and every version is kept, so you can go back to one that worked at any time.',
  'help.body.your-dashboard':
    'Your dashboard shows the games you are building and the ones that are live. Open any game to keep building, and find every game you own in your library.',
  'help.body.your-storefront':
    'Each published game gets a store page with its cover, trailer and description. Choose what players see there in the store settings and share its link anywhere.',
  'help.body.game-settings':
    'Decide who can play each game: keep it a draft, make it private or publish it. From the same settings you can rename, copy or delete a game, and export it to other platforms.',
  'help.body.explore-community':
    'Find games by other creators on Play, keep the ones you love as favourites, follow their makers, invite collaborators to build with you, and show your own games on your public profile.',
  'help.guide.whatIs': 'What is Korvel',
  'help.guide.quickstart': 'Quickstart',
  'help.guide.howItWorks': 'How Korvel works',
  'help.guide.prompting': 'Prompting',
  'help.guide.planMode': 'Plan mode',
  'help.guide.imageReferences': 'Image references',
  'help.guide.voiceMode': 'Voice mode',
  'help.guide.promptQueue': 'Prompt queue',
  'help.guide.debugging': 'Debugging your game',
  'help.guide.versions': 'Versions & revert',
  'help.guide.troubleshooting': 'Troubleshooting',
  'help.guide.accountSettings': 'Account settings',
  'help.guide.storefront': 'Storefront',
  'help.guide.publishing': 'Publishing your game',
  'help.guide.marketplace': 'Marketplace',
  'help.guide.visibility': 'Publishing & visibility',
  'help.guide.exports': 'Exports',
  'help.guide.community': 'Community',
  'help.guide.collaborators': 'Collaborators',
  'help.questions': 'Still have questions?',
  'help.questionsBody': 'Check our FAQ for answers to the most common questions, or reach out on Discord.',
  'help.readDocs': 'Read the docs',
  'help.viewFaq': 'View FAQ',
  'help.joinCommunity': 'Join Discord',
  'help.logIn': 'Log in',
  'help.signUp': 'Sign up',
} as const;

export type HelpTextKey = keyof typeof HELP_TEXTS;
export const useHelpTexts = () => useTexts<HelpTextKey>('marketing', HELP_TEXTS, { suspense: false });
