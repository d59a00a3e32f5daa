export { VideoBudget, videoBudget, ROTATE_MS } from './videoBudget';
export type { VideoPriority, VideoPlace, VideoGrant, VideoSlot, BudgetEnv } from './videoBudget';
export { MediaVideo } from './MediaVideo';
export type { MediaVideoProps } from './MediaVideo';
export { ScrollRail, CardRow, railEdges, railPage } from './ScrollRail';
export type { ScrollRailProps, CardRowProps } from './ScrollRail';
export { ActorStack, actorHue, actorLabel } from './ActorStack';
export type { Actor } from './ActorStack';
