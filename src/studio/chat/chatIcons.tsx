// The chat's own small icons beside the kit's (same stroke style).
import type { SVGProps } from 'react';
import { iconBase } from '../../components/kit/icons';

export const ThumbUpIcon = (p: SVGProps<SVGSVGElement>) => (
  <svg {...iconBase} {...p}>
    <path d="M7 11v9H4v-9zM7 11l4-8a2 2 0 0 1 3 2l-1 5h6a2 2 0 0 1 2 2l-2 7a2 2 0 0 1-2 1H7" />
  </svg>
);

export const ThumbDownIcon = (p: SVGProps<SVGSVGElement>) => (
  <svg {...iconBase} {...p} style={{ transform: 'rotate(180deg)', ...p.style }}>
    <path d="M7 11v9H4v-9zM7 11l4-8a2 2 0 0 1 3 2l-1 5h6a2 2 0 0 1 2 2l-2 7a2 2 0 0 1-2 1H7" />
  </svg>
);
