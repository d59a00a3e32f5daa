import type { ElementType, HTMLAttributes, ReactNode } from 'react';
import { cn } from './cn';

export type TextVariant =
  | 'display'
  | 'h1'
  | 'h2'
  | 'h3'
  | 'lead'
  | 'tag'
  | 'pageTitle'
  | 'sectionTitle'
  | 'featureTitle'
  | 'cardTitle'
  | 'panelLabel'
  | 'body'
  | 'small'
  | 'label'
  | 'meta'
  | 'figure'
  | 'figureSm';

export type Tone =
  | 'primary'
  | 'secondary'
  | 'tertiary'
  | 'accent'
  | 'live'
  | 'building'
  | 'attention'
  | 'danger'
  | 'success'
  | 'warning'
  | 'reward'
  | 'onAccent'
  | 'inherit';

const VARIANT_CLASS: Record<TextVariant, string> = {
  display: 'font-expanded text-display-sm md:text-display font-semibold',
  h1: 'text-h1-sm md:text-h1 font-semibold',
  h2: 'text-h2-sm md:text-h2 font-semibold',
  h3: 'text-h3-sm md:text-h3 font-semibold',
  lead: 'text-lg-sm md:text-lg',
  tag: 'text-tag-sm md:text-tag uppercase',
  pageTitle: 'text-[22px] leading-[28px] md:text-[32px] md:leading-[38px] font-semibold tracking-[-0.02em]',
  sectionTitle: 'text-[20px] leading-[26px] md:text-[22px] md:leading-[28px] font-semibold',
  featureTitle: 'text-[18px] leading-[24px] md:text-[20px] md:leading-[26px] font-medium',
  cardTitle: 'text-[16px] leading-[22px] font-medium',
  panelLabel: 'text-[15px] leading-[20px] text-fg-secondary',
  body: 'text-base',
  small: 'text-sm',
  label: 'text-[13px] leading-[18px] text-fg-secondary',
  meta: 'text-[12px] leading-[16px] text-fg-secondary',
  figure: 'text-[28px] leading-[34px] md:text-[32px] md:leading-[38px] font-[540] tabular-nums',
  figureSm: 'text-[24px] leading-[30px] font-[540] tabular-nums',
};

const VARIANT_ELEMENT: Record<TextVariant, ElementType> = {
  display: 'h1',
  h1: 'h1',
  pageTitle: 'h1',
  h2: 'h2',
  sectionTitle: 'h2',
  h3: 'h3',
  featureTitle: 'h3',
  cardTitle: 'h3',
  lead: 'p',
  body: 'p',
  tag: 'span',
  panelLabel: 'span',
  small: 'span',
  label: 'span',
  meta: 'span',
  figure: 'span',
  figureSm: 'span',
};

export const TONE_CLASS: Record<Tone, string> = {
  primary: 'text-fg',
  secondary: 'text-fg-secondary',
  tertiary: 'text-fg-tertiary',
  accent: 'text-accent',
  live: 'text-live',
  building: 'text-building',
  attention: 'text-attention',
  danger: 'text-failed',
  success: 'text-success',
  warning: 'text-warning',
  reward: 'text-reward',
  onAccent: 'text-on-accent',
  inherit: 'text-inherit',
};

const WEIGHT = { regular: 'font-normal', medium: 'font-medium', semibold: 'font-semibold' } as const;
const ALIGN = { start: 'text-start', center: 'text-center', end: 'text-end' } as const;
const CLAMP = { 1: 'line-clamp-1', 2: 'line-clamp-2', 3: 'line-clamp-3', 4: 'line-clamp-4' } as const;

export interface TextProps extends HTMLAttributes<HTMLElement> {
  variant?: TextVariant;
  tone?: Tone;
  weight?: keyof typeof WEIGHT;
  align?: keyof typeof ALIGN;
  numeric?: boolean;
  lines?: 1 | 2 | 3 | 4;
  as?: ElementType;
  children?: ReactNode;
  [attr: `data-${string}`]: string | undefined;
}

export function Text({ variant = 'body', tone, weight, align, numeric, lines, as, className, ...rest }: TextProps) {
  const Element = as ?? VARIANT_ELEMENT[variant];
  return (
    <Element
      className={cn(
        VARIANT_CLASS[variant],
        tone && TONE_CLASS[tone],
        weight && WEIGHT[weight],
        align && ALIGN[align],
        numeric && 'tabular-nums',
        lines && CLAMP[lines],
        className,
      )}
      {...rest}
    />
  );
}
