import { BellIcon, BookmarkIcon, HomeIcon, LibraryIcon, PlayIcon, type IconType } from '../components/kit';
import type { NavKey } from './shellPaths';

export const NAV_ICONS: Record<NavKey, IconType> = {
  home: HomeIcon,
  play: PlayIcon,
  library: LibraryIcon,
  saved: BookmarkIcon,
  activity: BellIcon,
};
