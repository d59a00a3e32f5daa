export { cn, twMerge } from './cn';
export { isUnsafeUrl, isAbsoluteUrl, allowedUserLink } from './safeUrl';
export { isSemName, deriveSem, semAttributes } from '../../lib/telemetry/sem';
export type { SemProps } from '../../lib/telemetry/sem';
export { KitOptions, useKitOptions, DEFAULT_KIT_OPTIONS, SurfaceLevelProvider, useSurfaceLevel } from './KitOptions';
export type { KitOptionValues, SurfaceLevel } from './KitOptions';
export * from './icons';
export { Text, TONE_CLASS } from './Text';
export type { TextProps, TextVariant, Tone } from './Text';
export { Button, IconButton } from './Button';
export type { ButtonProps, IconButtonProps, ButtonVariant, Size, Responsive } from './Button';
export { AnyLink, Link, UserLink } from './AnyLink';
export type { AnyLinkProps, LinkProps, UserLinkProps } from './AnyLink';
export { Pressable, DRAG_SLOP } from './Pressable';
export type { PressableProps } from './Pressable';
export { Surface, InnerCard, useDrawnLevel } from './Surface';
export type { SurfaceProps, InnerCardProps } from './Surface';
export { Tabs, SegmentedTabs, focusableIndex } from './Tabs';
export type { TabItem, TabsProps, SegmentedTabsProps } from './Tabs';
export { Field, Input, Textarea, useFieldControl } from './Input';
export type { FieldProps, InputProps, TextareaProps } from './Input';
export { Select } from './Select';
export type { SelectOption, SelectProps } from './Select';
export { Toggle, Switch } from './Switch';
export { Pill } from './Pill';
export type { PillProps, PillTone } from './Pill';
export { Icon } from './Icon';
export { SkeletonBlock, SkeletonCircle, SkeletonText } from './Skeleton';
export { EmptyState, ErrorBlock } from './EmptyState';
export type { EmptyStateProps, ErrorBlockProps, EmptyAction } from './EmptyState';
export { StatTile } from './StatTile';
export { Avatar, InitialAvatar, avatarHue, DEFAULT_AVATAR_SRC } from './Avatar';
export { Breadcrumb } from './Breadcrumb';
export { SettingsRow } from './SettingsRow';
export { Tooltip } from './Tooltip';
export { SectionHeader, SeeAllLink, PanelGroup, PageStack } from './Section';
export { KitLabel, GroupLabel } from './Labels';
export { PageHeader, H1Pill, AppBarTitle, useAppBarTitle } from './PageHeader';
export type { PageHeaderProps, AppBarTitleSink } from './PageHeader';
export { PickaxeLogo, KorvelWordmark, FlyArrow, NavItemMark, Canvas } from './Brand';
export { EASE_ENTER, EASE_SOFT, DURATION, SNAPPY_SPRING } from './motion';
export { Modal } from './overlay/Modal';
export type { ModalProps, ModalSize } from './overlay/Modal';
export { Sheet } from './overlay/Sheet';
export type { SheetProps } from './overlay/Sheet';
export { Menu, placeMenu } from './overlay/Menu';
export type { MenuProps, MenuItemSpec } from './overlay/Menu';
export { SideDrawer } from './overlay/SideDrawer';
export type { SideDrawerProps } from './overlay/SideDrawer';
export {
  lockScroll,
  useScrollLock,
  useOverlayEntry,
  isTopOverlay,
  useIsPhone,
  useMediaQuery,
  usePortalTarget,
  trapTab,
  focusableIn,
} from './overlay/overlayStack';
export { useFormat, useFormatLanguage } from './useFormat';
export type { Format, Change } from './useFormat';
export { Sparkline, MiniBars } from './Charts';
export type { SparklineProps, MiniBarsProps } from './Charts';
export { usePageVisible, visiblePoll, useHeldValue, useDismissedFlag, scrollParent, useFocusTrap } from './hooks';
export * from './media';
