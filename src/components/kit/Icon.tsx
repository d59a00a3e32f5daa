import type { SVGProps } from 'react';
import type { IconType } from './icons';

export interface IconProps extends SVGProps<SVGSVGElement> {
  icon: IconType;
  /** Gives the icon a name; without one it is decorative. */
  label?: string;
}

export function Icon({ icon: IconDef, label, ...rest }: IconProps) {
  return label ? <IconDef role="img" aria-label={label} aria-hidden={false} {...rest} /> : <IconDef aria-hidden={true} {...rest} />;
}
