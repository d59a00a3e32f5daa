// The kit's own small icons. Components take icons as values of this type, so pages
// can pass icons from anywhere.
import type { ComponentType, SVGProps } from 'react';

export type IconType = ComponentType<SVGProps<SVGSVGElement>>;

/** The kit's stroke style; other folders' icons spread it too. */
export const iconBase = {
  width: '1em',
  height: '1em',
  viewBox: '0 0 24 24',
  fill: 'none',
  stroke: 'currentColor',
  strokeWidth: 2,
  strokeLinecap: 'round' as const,
  strokeLinejoin: 'round' as const,
  'aria-hidden': true,
  focusable: false,
};

const make = (d: string, name: string): IconType => {
  const Icon = (props: SVGProps<SVGSVGElement>) => (
    <svg {...iconBase} {...props}>
      <path d={d} />
    </svg>
  );
  Icon.displayName = name;
  return Icon;
};

export const HomeIcon = make('M3 11l9-7 9 7M5 10v10h5v-6h4v6h5V10', 'HomeIcon');
export const PlayIcon = make('M7 4l13 8-13 8z', 'PlayIcon');
export const LibraryIcon = make('M4 4h4v16H4zM10 4h4v16h-4zM16.5 5l3.5 1-3.5 14-3.5-1', 'LibraryIcon');
export const BookmarkIcon = make('M6 3h12v18l-6-4-6 4z', 'BookmarkIcon');
export const BellIcon = make('M6 16V11a6 6 0 1 1 12 0v5l2 2H4zM10 20a2 2 0 0 0 4 0', 'BellIcon');
export const PlusIcon = make('M12 5v14M5 12h14', 'PlusIcon');
export const UserIcon = make('M12 12a4 4 0 1 0 0-8 4 4 0 0 0 0 8zM4 21a8 8 0 0 1 16 0', 'UserIcon');
export const GearIcon = make(
  'M12 15a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM19 12l2-1-2-4-2 .5-1.5-1L15 4h-6l-.5 2.5-1.5 1L5 7l-2 4 2 1v0l-2 1 2 4 2-.5 1.5 1L9 20h6l.5-2.5 1.5-1 2 .5 2-4z',
  'GearIcon',
);
export const HelpIcon = make('M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18zM9.5 9a2.5 2.5 0 1 1 3.5 2.3c-.6.3-1 .9-1 1.7M12 17v.5', 'HelpIcon');
export const ChatIcon = make('M4 5h16v11H9l-5 4z', 'ChatIcon');
export const ChartIcon = make('M4 20V10M10 20V4M16 20v-7M22 20H2', 'ChartIcon');
export const SignOutIcon = make('M15 4h4v16h-4M10 8l-4 4 4 4M6 12h10', 'SignOutIcon');
export const SidebarIcon = make('M4 4h16v16H4zM9 4v16', 'SidebarIcon');
export const ChevronDownIcon = make('M6 9l6 6 6-6', 'ChevronDownIcon');
export const ChevronRightIcon = make('M9 6l6 6-6 6', 'ChevronRightIcon');
export const ChevronLeftIcon = make('M15 6l-6 6 6 6', 'ChevronLeftIcon');
export const ArrowRightIcon = make('M5 12h14M13 6l6 6-6 6', 'ArrowRightIcon');
export const ArrowUpRightIcon = make('M7 17L17 7M8 7h9v9', 'ArrowUpRightIcon');
export const CheckIcon = make('M5 12.5l4.5 4.5L19 7.5', 'CheckIcon');
export const CopyIcon = make('M9 9h10v10H9zM5 15V5h10', 'CopyIcon');
export const MoreIcon = make('M5 12h.01M12 12h.01M19 12h.01', 'MoreIcon');
export const RetryIcon = make('M20 11a8 8 0 1 0-2.3 5.7M20 4v7h-7', 'RetryIcon');
export const CloseIcon = make('M6 6l12 12M18 6L6 18', 'CloseIcon');
export const AlertIcon = make(
  'M12 8v5M12 16.5v.5M10.3 3.9L2.4 18a2 2 0 0 0 1.7 3h15.8a2 2 0 0 0 1.7-3L13.7 3.9a2 2 0 0 0-3.4 0z',
  'AlertIcon',
);
export const StarIcon = make('M12 3l2.8 5.7 6.2.9-4.5 4.4 1 6.2L12 17.3 6.5 20.2l1-6.2L3 9.6l6.2-.9z', 'StarIcon');
export const SearchIcon = make('M11 18a7 7 0 1 1 0-14 7 7 0 0 1 0 14zM20 20l-3.5-3.5', 'SearchIcon');
export const MicIcon = make('M12 3a3 3 0 0 0-3 3v6a3 3 0 0 0 6 0V6a3 3 0 0 0-3-3zM5 11a7 7 0 0 0 14 0M12 18v3', 'MicIcon');
export const HammerIcon = make('M14 6l4 4M9 5l6-1 5 5-2 2-3-1-9 9-3-3 9-9z', 'HammerIcon');
export const PaperclipIcon = make('M20 11l-8.5 8.5a5 5 0 0 1-7-7L13 4a3.5 3.5 0 0 1 5 5l-8.5 8.5a2 2 0 0 1-3-3L14 7', 'PaperclipIcon');
export const BulbIcon = make('M9 18h6M10 21h4M12 3a6 6 0 0 0-4 10.5c.7.7 1 1.5 1 2.5h6c0-1 .3-1.8 1-2.5A6 6 0 0 0 12 3z', 'BulbIcon');
export const CompassIcon = make('M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18zM15.5 8.5l-2 5-5 2 2-5z', 'CompassIcon');
export const StopIcon = make('M7 7h10v10H7z', 'StopIcon');
export const ImageIcon = make('M4 5h16v14H4zM4 16l5-5 4 4 2-2 5 5M15 9h.01', 'ImageIcon');
export const CubeIcon = make('M12 3l8 4.5v9L12 21l-8-4.5v-9zM4 7.5l8 4.5 8-4.5M12 12v9', 'CubeIcon');
export const SoundIcon = make('M4 10v4h4l5 4V6L8 10zM16 9a4 4 0 0 1 0 6M18.5 6.5a8 8 0 0 1 0 11', 'SoundIcon');
export const FilmIcon = make('M4 4h16v16H4zM8 4v16M16 4v16M4 9h4M4 15h4M16 9h4M16 15h4', 'FilmIcon');
export const TypeIcon = make('M5 6V4h14v2M12 4v16M9 20h6', 'TypeIcon');
export const FileIcon = make('M6 3h8l4 4v14H6zM14 3v4h4', 'FileIcon');
export const ArchiveIcon = make('M3 4h18v4H3zM5 8v12h14V8M10 12h4', 'ArchiveIcon');
export const BoxIcon = make('M3 7l9-4 9 4v10l-9 4-9-4zM3 7l9 4 9-4M12 11v10', 'BoxIcon');
export const MailIcon = make('M3 5h18v14H3zM3 6l9 7 9-7', 'MailIcon');
export const ShieldIcon = make('M12 3l8 3v6c0 4.5-3.4 8-8 9-4.6-1-8-4.5-8-9V6z', 'ShieldIcon');
export const BuildingIcon = make('M4 21V3h10v18M14 9h6v12M2 21h20M8 7h2M8 11h2M8 15h2M17 13h1M17 17h1', 'BuildingIcon');

export function Spinner(props: SVGProps<SVGSVGElement>) {
  return (
    <svg {...iconBase} {...props} className={`kit-spin ${props.className ?? ''}`} data-spinner="">
      <path d="M12 3a9 9 0 1 0 9 9" />
    </svg>
  );
}
