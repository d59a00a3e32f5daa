export { LaunchCampaignProvider, useLaunchCampaign } from './LaunchCampaignProvider';
export type { LaunchCampaign } from './LaunchCampaignProvider';
export { LaunchPromoPill } from './LaunchPromoPill';
export { LaunchPromoClips } from './LaunchPromoClips';
export { ACCENT_CLASSES, copyFor, parsePromo, promoHref } from './launchPromo';
export type { LaunchPromo, PromoClip, PromoCopy, Placement } from './launchPromo';
