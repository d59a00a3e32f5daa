// The studio's agent texts (namespace "studio", keys "agent.*") with their English
// defaults, and a plain translator for code that runs outside React.
import { fillText, type TextVars } from '../../lib/i18n/useTexts';

export const AGENT_TEXTS = {
  'agent.workingOnYourGame': 'Working on your game...',
  'agent.startingBuild': 'Starting your build...',
  'agent.preparingBuild': 'Preparing your build...',
  'agent.buildingYourGame': 'Building your game...',
  'agent.preparing': 'Preparing...',
  'agent.applyingChanges': 'Applying changes...',
  'agent.readingGame': 'Reading your game...',
  'agent.makingMedia': 'Building your media kit...',
  'agent.makingArt': 'Working on your art...',
  'agent.buildCompleted': 'Build completed.',
  'agent.mediaReady': 'Media kit ready.',
  'agent.artReady': 'New art ready for review.',
  'agent.waitingForAnswer': 'Waiting for your answer.',
  'agent.planReady': 'Plan ready for your review.',
  'agent.gameReady': 'Your game is ready! Open the preview to play.',
  'agent.generationCancelled': 'Generation cancelled.',
  'agent.summarizingChat': 'Summarizing our conversation…',
  'agent.fixingCrash': 'Fixing the crash...',
  'agent.fixingCrashShort': 'Fixing crash...',
  'agent.generationFailed':
    "This generation didn't finish. Your game and everything the AI had already done are saved — send another message and it will pick up from where it left off.",
  'agent.generationAtCapacity': 'Our AI provider is busy right now. Please try again in a minute.',
  'agent.generationHighDemand': 'Our servers are experiencing high demand right now. Please wait a moment and try again.',
  'agent.generationUpstreamStall':
    'The AI model provider stopped responding partway through and the connection timed out. Try again or contact support on Discord.',
  'agent.generationStalled': 'This run stopped responding, so we stopped it. Your game is safe — send another message to try again.',
  'agent.generationSessionReset':
    "The AI hit an error with this game's long conversation history. Try again or contact support on Discord.",
  'agent.generationStorageUnavailable':
    "We couldn't open your game's files just now, so this run didn't start. Nothing was lost — try again in a minute.",
  'agent.generationNotBuilt': 'This turn ended before the game was built. Nothing was lost — send another message to keep going.',
  'agent.generationDeclined': "This can't be made on Korvel.",
  'agent.generationGeneric': "Something didn't work on our side. We're looking into it — your game is safe and nothing was lost.",
  'agent.reportedToTeam': "I've reported this to the team.",
  'agent.networkError': "We couldn't reach Korvel. Check your connection and try again.",
  'agent.sendFailed': "Couldn't send. Try again.",
  'agent.sendStillFinishing': 'Still finishing the last run. Try again in a moment.',
  'agent.signedOutElsewhere': 'You were signed out. Sign in again to pick up where you left off.',
  'agent.dispatchTimedOut': "That message didn't reach the builder — please check your connection and try sending it again.",
  'agent.imageIgnored': "We left out an image that can't be used: {{item}}. Attach the image file instead of a link.",
  'agent.imageRejected': "This image can't be used: {{item}}. Attach the image file instead of a link.",
  'agent.imageRejectedScreenshot': 'a game screenshot',
  'agent.imageRejectedUnnamed': 'an attached image',
  'agent.imageRejectedMany': '{{first}} and {{more}} more',
  'agent.buildPlan': 'Build the plan.',
  'agent.buildPlanWithChanges': 'Build the plan with changes: {{modifications}}',
  'agent.hereAreMyAnswers': 'Here are my answers to your questions:',
  'agent.revertRebuildRequest': 'I just reverted to version {{version}} — please rebuild the game so I can see this older state.',
  'agent.fixRuntimeErrors': "I'm seeing runtime errors in my game. Please fix these issues:",
  'agent.wrapUpRequested': 'Wrapping up now. The AI will finish what it is currently working on and stop at the first-best moment.',
  'agent.playTestRequested':
    'Setting up the play-test for you now. It will be ready to play within a few minutes. The AI will keep building.',
  'agent.agentUnreachable': 'Could not reach the agent — nothing was changed. Try again in a moment.',
  'agent.steerError': 'Could not reach the agent — try sending that again.',
  'agent.noteRateLimited': 'One note a minute — each one costs the agent a full turn.',
  'agent.noteFailed': 'Could not reach the agent. Try queueing this instead.',
  'agent.steerNotApplied': 'Not applied',
  'agent.steerNotAppliedResend': 'It could not reach the agent — send it again',
  'agent.steerNotAppliedStopped': 'You stopped the run before the agent read this',
  'agent.steerSending': 'Sending…',
  'agent.steerPending': 'Steering…',
  'agent.steerPendingDetail': 'Reaches the agent when it finishes its current step',
  'agent.steerDelivered': 'Steered in',
  'agent.steerDeliveredDetail': 'The agent is working with this',
  'agent.steerCarried': 'Up next',
  'agent.steerCarriedDetail': 'The run was finishing — this starts the next one',
  'agent.steerFollowup': 'Sent as the next run',
  'agent.steerFollowupDetail': 'The last run finished before it read this',
  'agent.newBuildHelpers_one': '{{count}} helper finished',
  'agent.newBuildHelpers_other': '{{count}} helpers finished',
  'agent.newBuildFiles_one': '{{count}} file changed',
  'agent.newBuildFiles_other': '{{count}} files changed',
  'agent.newBuildCounts': '{{helpers}}, {{files}}',
  'agent.newBuildLine': 'New build: {{line}}. Refresh?',
  'agent.newBuildMore': '+{{count}} more',
  'agent.newBuildAvailable': 'A new build is ready. Refresh to see your latest changes?',
  'agent.previewUnexpected': 'Engine returned an unexpected response.',
  'agent.previewPollingFailed': 'Polling failed',
  'agent.previewBuildFailed': 'Build failed.',
  'agent.previewTimedOut': 'Build timed out after 10 minutes.',
  'agent.previewStartFailed': 'Failed to start preview build.',
  'agent.planCreateFailed': "We couldn't start your plan. Please try again.",
  'agent.loadErrorServer': "We couldn't load this game. Something went wrong on our side.",
  'agent.loadErrorNetwork': "We couldn't reach Korvel to load this game. Check your connection.",
  'agent.retry': 'Try again',
  'agent.promptLabel': 'Message the agent',
  'agent.send': 'Send',
  'agent.stop': 'Stop',
  'agent.stopping': 'Stopping…',
  'agent.queued': 'Waiting in the queue',
  'agent.removeQueued': 'Remove',
  'agent.runIdle': 'Ready',
  'agent.runWorking': 'Working',
  'agent.runRouting': 'Thinking',
  'agent.runWaiting': 'Waiting for you',
  'agent.loading': 'Loading the conversation…',
  'agent.runModeAuto': 'Auto',
  'agent.runModeAgent': 'Build',
  'agent.runModePlan': 'Plan',
  'agent.runModeTrailer': 'Media',
  'agent.runModeCanvas': 'Canvas',
  'agent.runModeAutoTagline': 'Answers or builds',
  'agent.runModeAutoDescription': 'Just type what you want. Ask a question and get an answer, or describe a change and it gets built.',
  'agent.runModeAutoDetail': 'Best for most people. Pick Build if you always want it to start building straight away.',
  'agent.runModeAgentTagline': 'Straight to building',
  'agent.runModeAgentDescription':
    'Goes straight to building. Best when you know what you want and the change is clear enough to describe in a sentence or two.',
  'agent.runModeAgentDetail': 'One pass. Usually a few minutes.',
  'agent.runModePlanTagline': 'Talk it through, then build',
  'agent.runModePlanDescription':
    'Reads your game and answers your question, or talks a change through with you: a few questions for a big idea, then a short plan. Nothing changes until you press Build.',
  'agent.runModePlanDetail': 'Questions get a short answer. Changes end in a Build button.',
  'agent.runModeTrailerTagline': 'Build a media kit for this game',
  'agent.runModeTrailerDescription':
    'The agent builds clips, brand assets, Discord materials, and story starters from this game and saves them in your Media Kit. The game itself is left as it is.',
  'agent.runModeCanvasTagline': "Redraw and edit this game's art",
  'agent.runModeCanvasDescription':
    'The agent reads your game and draws new versions of the art you ask about. You see each one before it replaces anything, and nothing else in the game changes.',
  'agent.runModePickerAria': 'Pick how the agent works',
  'agent.tierPremium': 'Premium',
  'agent.tierPremiumTagline': 'Our most capable model',
  'agent.tierPremiumDescription': 'Our most capable model. Best for ambitious games, complex logic and anything that has to look perfect.',
  'agent.tierBalanced': 'Balanced',
  'agent.tierBalancedTagline': 'Quality and cost in balance',
  'agent.tierBalancedDescription':
    'An excellent all-rounder that balances performance and cost. Great for daily usage - both for building complete games and for iterating.',
  'agent.tierDefaultBadge': 'Default',
} as const;

export type AgentTextKey = keyof typeof AGENT_TEXTS;
export type AgentT = (key: AgentTextKey, vars?: TextVars) => string;

/** English texts, with i18next-style plural choice for `count`. */
export const englishAgentT: AgentT = (key, vars) => {
  const base = key.replace(/_(one|other)$/, '');
  if (vars && typeof vars.count === 'number' && `${base}_one` in AGENT_TEXTS) {
    const k = (vars.count === 1 ? `${base}_one` : `${base}_other`) as AgentTextKey;
    return fillText(AGENT_TEXTS[k], vars);
  }
  return fillText(AGENT_TEXTS[key] ?? key, vars);
};
