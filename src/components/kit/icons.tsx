// The kit's own small icons. Components take icons as values of this type, so pages
// can pass icons from anywhere.
import type { ComponentType, SVGProps } from 'react';

export type IconType = ComponentType<SVGProps<SVGSVGElement>>;

const base = {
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
    <svg {...base} {...props}>
      <path d={d} />
    </svg>
  );
  Icon.displayName = name;
  return Icon;
};

export const ChevronDownIcon = make('M6 9l6 6 6-6', 'ChevronDownIcon');
export const ChevronRightIcon = make('M9 6l6 6-6 6', 'ChevronRightIcon');
export const ChevronLeftIcon = make('M15 6l-6 6 6 6', 'ChevronLeftIcon');
export const ArrowRightIcon = make('M5 12h14M13 6l6 6-6 6', 'ArrowRightIcon');
export const ArrowUpRightIcon = make('M7 17L17 7M8 7h9v9', 'ArrowUpRightIcon');
export const CheckIcon = make('M5 12.5l4.5 4.5L19 7.5', 'CheckIcon');
export const CopyIcon = make('M9 9h10v10H9zM5 15V5h10', 'CopyIcon');
export const RetryIcon = make('M20 11a8 8 0 1 0-2.3 5.7M20 4v7h-7', 'RetryIcon');
export const CloseIcon = make('M6 6l12 12M18 6L6 18', 'CloseIcon');
export const AlertIcon = make('M12 8v5M12 16.5v.5M10.3 3.9L2.4 18a2 2 0 0 0 1.7 3h15.8a2 2 0 0 0 1.7-3L13.7 3.9a2 2 0 0 0-3.4 0z', 'AlertIcon');
export const StarIcon = make('M12 3l2.8 5.7 6.2.9-4.5 4.4 1 6.2L12 17.3 6.5 20.2l1-6.2L3 9.6l6.2-.9z', 'StarIcon');
export const SearchIcon = make('M11 18a7 7 0 1 1 0-14 7 7 0 0 1 0 14zM20 20l-3.5-3.5', 'SearchIcon');

export function Spinner(props: SVGProps<SVGSVGElement>) {
  return (
    <svg {...base} {...props} className={`kit-spin ${props.className ?? ''}`} data-spinner="">
      <path d="M12 3a9 9 0 1 0 9 9" />
    </svg>
  );
}
